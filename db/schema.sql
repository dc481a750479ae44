-- The delivered database of 松果簿: eleven tables, their indexes and the
-- designed widths of the list columns. Columns that windows read by position
-- stand in the order given here. Text limits are checked by the database
-- itself, so that an over-long text is refused with the database's message.
-- Yes/no columns are 0/1; dates are 'yyyy-mm-dd' text; amounts are REAL.
-- What later versions added (the month totals, the bank statements) comes
-- from upgrades/N.sql beside this file, which run after it in order.

create table 单位设置 (
  纳税编号   text check (length(纳税编号) <= 20),
  单位名称   text check (length(单位名称) <= 112),
  地址       text check (length(地址) <= 112),
  电话       text check (length(电话) <= 112),
  基本帐户行 text check (length(基本帐户行) <= 112),
  帐号       text check (length(帐号) <= 112),
  备注       text check (length(备注) <= 112)
);

create table 凭证分类 (
  编号     integer,
  分类名称 text check (length(分类名称) <= 112),
  备注     text check (length(备注) <= 112)
);

create table 结算方式 (
  编号     integer,
  结算名称 text check (length(结算名称) <= 112),
  备注     text check (length(备注) <= 112)
);

create table 日记帐菜单 (
  单位名称 text check (length(单位名称) <= 112),
  科目名称 text check (length(科目名称) <= 10),
  币种     text check (length(币种) <= 10),
  备注     text check (length(备注) <= 112),
  分类     text check (length(分类) <= 10)
);

create table 日记帐 (
  月       integer,
  日       integer,
  凭证编号 integer,
  摘要     text check (length(摘要) <= 125),
  借方     real,
  贷方     real,
  方向     text check (length(方向) <= 2),
  凭证分类 text check (length(凭证分类) <= 112),
  结算方式 text check (length(结算方式) <= 112),
  操作员   text check (length(操作员) <= 20),
  备注     text check (length(备注) <= 125),
  单位名称 text check (length(单位名称) <= 112),
  科目名称 text check (length(科目名称) <= 10),
  结帐     integer not null default 0 check (结帐 in (0, 1)),
  年       integer,
  日期     text check (日期 is null or 日期 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')
);

-- Work table of the journal book: its readers order by rowid, which keeps
-- the order in which the rows were added.
create table 日记帐打印 (
  月       integer,
  日       integer,
  凭证编号 integer,
  摘要     text check (length(摘要) <= 125),
  备注     text check (length(备注) <= 125),
  借方     text check (length(借方) <= 30),
  贷方     text check (length(贷方) <= 30),
  余额     text check (length(余额) <= 30),
  方向     text check (length(方向) <= 2)
);

create table 银行余额调节表 (
  项目编号     integer,
  企业项目     text check (length(企业项目) <= 112),
  企业金额     text check (length(企业金额) <= 30),
  银行项目     text check (length(银行项目) <= 112),
  银行金额     text check (length(银行金额) <= 30),
  企业合计     real,
  银行合计     real,
  企业项目编号 integer,
  银行项目编号 integer,
  单位名称     text check (length(单位名称) <= 112),
  科目名称     text check (length(科目名称) <= 10),
  年           integer,
  月           integer
);

create table 支票管理 (
  编号     integer,
  摘要     text check (length(摘要) <= 125),
  金额     real,
  票据帐号 text check (length(票据帐号) <= 125),
  票据单位 text check (length(票据单位) <= 125),
  票据行   text check (length(票据行) <= 125),
  收票日期 text check (收票日期 is null or 收票日期 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  处理日期 text check (处理日期 is null or 处理日期 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  备注     text check (length(备注) <= 125),
  分类     text check (length(分类) <= 10),
  单位名称 text check (length(单位名称) <= 112)
);

create table 支票 (
  帐号     text check (length(帐号) <= 125),
  名称     text check (length(名称) <= 125),
  开户银行 text check (length(开户银行) <= 125)
);

-- The stored form of a password is an Argon2id text of at most 128 characters.
create table 密码管理 (
  操作员       text check (length(操作员) <= 20),
  密码         text check (length(密码) <= 128),
  单位资料密码 integer not null default 0 check (单位资料密码 in (0, 1)),
  单位资料使用 integer not null default 0 check (单位资料使用 in (0, 1)),
  凭证分类密码 integer not null default 0 check (凭证分类密码 in (0, 1)),
  凭证分类使用 integer not null default 0 check (凭证分类使用 in (0, 1)),
  结算方式密码 integer not null default 0 check (结算方式密码 in (0, 1)),
  结算方式使用 integer not null default 0 check (结算方式使用 in (0, 1)),
  操作日期密码 integer not null default 0 check (操作日期密码 in (0, 1)),
  操作日期使用 integer not null default 0 check (操作日期使用 in (0, 1)),
  密码管理密码 integer not null default 0 check (密码管理密码 in (0, 1)),
  密码管理使用 integer not null default 0 check (密码管理使用 in (0, 1)),
  日记帐密码   integer not null default 0 check (日记帐密码 in (0, 1)),
  日记帐使用   integer not null default 0 check (日记帐使用 in (0, 1)),
  结算密码     integer not null default 0 check (结算密码 in (0, 1)),
  结算使用     integer not null default 0 check (结算使用 in (0, 1)),
  支票管理密码 integer not null default 0 check (支票管理密码 in (0, 1)),
  支票管理使用 integer not null default 0 check (支票管理使用 in (0, 1))
);

create table 网格 (
  Name    text check (length(Name) <= 50),
  Numbers integer,
  Size    integer
);

-- Indexes on what the program filters by. Nothing relies on them for
-- correctness. The small lists (units, accounts) have none, so that they
-- come back in the order in which they were entered.
-- The month view, voucher numbering and renumbering of one account.
create index ix_日记帐_月 on 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号);
-- Balances of one account up to a day, read from the index alone.
create index ix_日记帐_余额 on 日记帐 (单位名称, 科目名称, 日期, 借方, 贷方);
-- Month closing across all units.
create index ix_日记帐_结帐 on 日记帐 (年, 月);
create index ix_银行余额调节表_月 on 银行余额调节表 (单位名称, 科目名称, 年, 月, 项目编号);
create index ix_支票管理_分类 on 支票管理 (单位名称, 分类, 编号);
create index ix_支票_帐号 on 支票 (帐号);
create index ix_网格_Name on 网格 (Name, Numbers);

-- Designed widths of the list columns, in pixels.
insert into 网格 (Name, Numbers, Size) values ('单位设置', 0, 120);
insert into 网格 (Name, Numbers, Size) values ('单位设置', 1, 160);
insert into 网格 (Name, Numbers, Size) values ('单位设置', 2, 200);
insert into 网格 (Name, Numbers, Size) values ('单位设置', 3, 110);
insert into 网格 (Name, Numbers, Size) values ('单位设置', 4, 160);
insert into 网格 (Name, Numbers, Size) values ('单位设置', 5, 160);
insert into 网格 (Name, Numbers, Size) values ('单位设置', 6, 160);
insert into 网格 (Name, Numbers, Size) values ('凭证分类', 0, 60);
insert into 网格 (Name, Numbers, Size) values ('凭证分类', 1, 200);
insert into 网格 (Name, Numbers, Size) values ('凭证分类', 2, 240);
insert into 网格 (Name, Numbers, Size) values ('结算方式', 0, 60);
insert into 网格 (Name, Numbers, Size) values ('结算方式', 1, 200);
insert into 网格 (Name, Numbers, Size) values ('结算方式', 2, 240);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 0, 36);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 1, 36);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 2, 64);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 3, 220);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 4, 96);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 5, 96);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 6, 36);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 7, 90);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 8, 90);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 9, 64);
insert into 网格 (Name, Numbers, Size) values ('日记帐', 10, 150);
insert into 网格 (Name, Numbers, Size) values ('银行余额调节表', 0, 64);
insert into 网格 (Name, Numbers, Size) values ('银行余额调节表', 1, 200);
insert into 网格 (Name, Numbers, Size) values ('银行余额调节表', 2, 110);
insert into 网格 (Name, Numbers, Size) values ('银行余额调节表', 3, 200);
insert into 网格 (Name, Numbers, Size) values ('银行余额调节表', 4, 110);
insert into 网格 (Name, Numbers, Size) values ('密码管理', 0, 200);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 0, 48);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 1, 180);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 2, 96);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 3, 150);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 4, 150);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 5, 150);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 6, 88);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 7, 88);
insert into 网格 (Name, Numbers, Size) values ('支票管理', 8, 150);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 0, 48);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 1, 180);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 2, 96);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 3, 150);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 4, 150);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 5, 150);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 6, 88);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 7, 88);
insert into 网格 (Name, Numbers, Size) values ('支票查找', 8, 150);
