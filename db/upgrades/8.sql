-- Version 8: cheques printed on the bank's form. A cheque remembers when it
-- was last printed and by whom, so that printing it again asks first; the
-- book keeps a printer offset for each cheque layout and the cashier's own
-- layouts (copies of the built-in ones with fields moved).

alter table 支票管理 add column 打印日期 text
  check (打印日期 is null or 打印日期 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]');
alter table 支票管理 add column 打印人 text check (length(打印人) <= 20);

-- 底版: the built-in layout it is, or was copied from; 字段: the positions
-- of a copy's fields (null for a built-in layout); 偏移X, 偏移Y: where the
-- printer puts the form's top left edge, in millimetres.
create table if not exists 支票版式 (
  名称 text not null unique check (length(名称) between 1 and 40),
  底版 text not null check (底版 in ('转账支票', '现金支票')),
  字段 text check (length(字段) <= 20000),
  偏移X real not null default 0 check (偏移X between -50 and 50),
  偏移Y real not null default 0 check (偏移Y between -50 and 50)
);

pragma user_version = 8;
