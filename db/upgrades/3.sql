-- Version 3: a new entry after the last of its month (the usual 新增) moves
-- the month's totals on from where they stand instead of reading the month
-- again; a program that loads many rows at once can leave the totals aside
-- and fill them once at the end; and the search reaches the rows it finds
-- through indexes, whatever the size of the unit.
-- Objects this version adds are created only where missing, and the
-- triggers it replaces are dropped only where present, so that running it
-- again changes nothing.

-- While a row stands here, the triggers leave the totals as they are and
-- note the months written in 日记帐月计_待算; the loader then fills those
-- months again and removes the row, in the same transaction as its rows
-- (core/BulkJournalLoad). Committed, the table is always empty.
create table if not exists 日记帐月计_暂停 (
  暂停 integer primary key check (暂停 = 1)
);

-- The months written while the totals were left aside.
create table if not exists 日记帐月计_待算 (
  单位名称 text not null,
  科目名称 text not null,
  年       integer not null,
  月       integer not null,
  primary key (单位名称, 科目名称, 年, 月)
) without rowid;

drop trigger if exists 日记帐月计_新增;
drop trigger if exists 日记帐月计_新增_末尾;
drop trigger if exists 日记帐月计_删除;
drop trigger if exists 日记帐月计_更改;
drop trigger if exists 日记帐月计_暂停_新增;
drop trigger if exists 日记帐月计_暂停_删除;
drop trigger if exists 日记帐月计_暂停_更改;

-- An entry after the last of its month: no entry of the month comes later in
-- the journal's order (voucher number, then rowid). The lower bound on the
-- voucher number lets the check seek in ix_日记帐_月 to the new entry's place
-- and look at what follows it there, instead of reading the month.
-- Its receipts and payments add to the month's, its running balance is the
-- month's end before it plus its own amount, and that may be the month's
-- new lowest. The month's first entry makes the month's row.
create trigger 日记帐月计_新增_末尾 after insert on 日记帐
when not exists (select 1 from 日记帐月计_暂停)
 and new.单位名称 is not null and new.科目名称 is not null and new.年 is not null and new.月 is not null
 and new.凭证编号 is not null
 and not exists (select 1 from 日记帐
                  where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月
                    and 凭证编号 >= new.凭证编号 and (凭证编号 > new.凭证编号 or rowid > new.rowid))
begin
  insert into 日记帐月计 (单位名称, 科目名称, 年, 月, 借方分, 贷方分, 最低分)
  values (new.单位名称, new.科目名称, new.年, new.月,
          cast(round(coalesce(new.借方, 0) * 100) as integer),
          cast(round(coalesce(new.贷方, 0) * 100) as integer),
          cast(round(coalesce(new.借方, 0) * 100) as integer) - cast(round(coalesce(new.贷方, 0) * 100) as integer))
  on conflict (单位名称, 科目名称, 年, 月) do update
     set 借方分 = 借方分 + excluded.借方分,
         贷方分 = 贷方分 + excluded.贷方分,
         最低分 = min(最低分, 借方分 - 贷方分 + excluded.最低分);
end;

-- An entry inside its month (an insertion under a voucher number, or one
-- without a number, which comes first): the month is counted again.
create trigger 日记帐月计_新增 after insert on 日记帐
when not exists (select 1 from 日记帐月计_暂停)
 and (new.凭证编号 is null
      or exists (select 1 from 日记帐
                  where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月
                    and 凭证编号 >= new.凭证编号 and (凭证编号 > new.凭证编号 or rowid > new.rowid)))
begin
  delete from 日记帐月计 where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月;
  insert into 日记帐月计
  select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
   where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月
   group by 单位名称, 科目名称, 年, 月;
end;

create trigger 日记帐月计_删除 after delete on 日记帐
when not exists (select 1 from 日记帐月计_暂停)
begin
  delete from 日记帐月计 where 单位名称 = old.单位名称 and 科目名称 = old.科目名称 and 年 = old.年 and 月 = old.月;
  insert into 日记帐月计
  select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
   where 单位名称 = old.单位名称 and 科目名称 = old.科目名称 and 年 = old.年 and 月 = old.月
   group by 单位名称, 科目名称, 年, 月;
end;

-- Renumbering keeps the month's order and fires nothing, as before.
create trigger 日记帐月计_更改 after update of 借方, 贷方, 单位名称, 科目名称, 年, 月 on 日记帐
when not exists (select 1 from 日记帐月计_暂停)
begin
  delete from 日记帐月计 where 单位名称 = old.单位名称 and 科目名称 = old.科目名称 and 年 = old.年 and 月 = old.月;
  insert into 日记帐月计
  select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
   where 单位名称 = old.单位名称 and 科目名称 = old.科目名称 and 年 = old.年 and 月 = old.月
   group by 单位名称, 科目名称, 年, 月;
  delete from 日记帐月计 where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月;
  insert into 日记帐月计
  select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
   where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月
   group by 单位名称, 科目名称, 年, 月;
end;

-- While the totals are left aside: the months written, to be filled again.
-- A row without its four keys counts in no month.
create trigger 日记帐月计_暂停_新增 after insert on 日记帐
when exists (select 1 from 日记帐月计_暂停)
begin
  insert or ignore into 日记帐月计_待算 (单位名称, 科目名称, 年, 月)
  select new.单位名称, new.科目名称, new.年, new.月
   where new.单位名称 is not null and new.科目名称 is not null and new.年 is not null and new.月 is not null;
end;

create trigger 日记帐月计_暂停_删除 after delete on 日记帐
when exists (select 1 from 日记帐月计_暂停)
begin
  insert or ignore into 日记帐月计_待算 (单位名称, 科目名称, 年, 月)
  select old.单位名称, old.科目名称, old.年, old.月
   where old.单位名称 is not null and old.科目名称 is not null and old.年 is not null and old.月 is not null;
end;

create trigger 日记帐月计_暂停_更改 after update of 借方, 贷方, 单位名称, 科目名称, 年, 月 on 日记帐
when exists (select 1 from 日记帐月计_暂停)
begin
  insert or ignore into 日记帐月计_待算 (单位名称, 科目名称, 年, 月)
  select old.单位名称, old.科目名称, old.年, old.月
   where old.单位名称 is not null and old.科目名称 is not null and old.年 is not null and old.月 is not null;
  insert or ignore into 日记帐月计_待算 (单位名称, 科目名称, 年, 月)
  select new.单位名称, new.科目名称, new.年, new.月
   where new.单位名称 is not null and new.科目名称 is not null and new.年 is not null and new.月 is not null;
end;

-- The search (查找) of one unit over a span of days: by the span alone, or
-- by a voucher number or an amount within it. Each index leads with what the
-- search asks for exactly and ends with the day, so that the search seeks
-- to its rows and reads no others. An amount is indexed by its whole cents
-- as the month totals count them; the search asks for the cents beside
-- its own exact bounds on the stored value.
create index if not exists ix_日记帐_日期 on 日记帐 (单位名称, 日期);
create index if not exists ix_日记帐_凭证 on 日记帐 (单位名称, 凭证编号, 日期);
create index if not exists ix_日记帐_借方 on 日记帐 (单位名称, cast(round(coalesce(借方, 0) * 100) as integer), 日期);
create index if not exists ix_日记帐_贷方 on 日记帐 (单位名称, cast(round(coalesce(贷方, 0) * 100) as integer), 日期);

pragma user_version = 3;
