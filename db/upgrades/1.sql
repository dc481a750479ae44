-- Version 1: per account and month, the sums of the month's entries and the
-- lowest running balance within it, so that a balance before a month is a sum
-- over months and the check of later months is a walk over months, not over
-- entries. Triggers keep the totals in the same transaction as every write to
-- 日记帐, whoever writes; closing a month (结帐) does not touch them.
-- Ordered as the journal is: year, month, voucher number (then rowid).

create table 日记帐月计 (
  单位名称 text not null,
  科目名称 text not null,
  年       integer not null,
  月       integer not null,
  借方分   integer not null,  -- receipts of the month, in whole cents
  贷方分   integer not null,  -- payments of the month, in whole cents
  最低分   integer not null,  -- lowest running balance after an entry, counted from the month's start
  primary key (单位名称, 科目名称, 年, 月)
);

-- Each entry with its amounts in whole cents and the running balance of its
-- month after it. A condition on the four key columns reaches inside the
-- window, so one month costs what its own rows cost.
create view 日记帐月计_行 as
select 单位名称, 科目名称, 年, 月,
       cast(round(coalesce(借方, 0) * 100) as integer) as 借方分,
       cast(round(coalesce(贷方, 0) * 100) as integer) as 贷方分,
       sum(cast(round(coalesce(借方, 0) * 100) as integer) - cast(round(coalesce(贷方, 0) * 100) as integer))
         over (partition by 单位名称, 科目名称, 年, 月 order by 凭证编号, rowid rows unbounded preceding) as 余额分
  from 日记帐;

create trigger 日记帐月计_新增 after insert on 日记帐
begin
  delete from 日记帐月计 where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月;
  insert into 日记帐月计
  select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
   where 单位名称 = new.单位名称 and 科目名称 = new.科目名称 and 年 = new.年 and 月 = new.月
   group by 单位名称, 科目名称, 年, 月;
end;

create trigger 日记帐月计_删除 after delete on 日记帐
begin
  delete from 日记帐月计 where 单位名称 = old.单位名称 and 科目名称 = old.科目名称 and 年 = old.年 and 月 = old.月;
  insert into 日记帐月计
  select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
   where 单位名称 = old.单位名称 and 科目名称 = old.科目名称 and 年 = old.年 and 月 = old.月
   group by 单位名称, 科目名称, 年, 月;
end;

-- Renumbering (the voucher numbers of a month moved up or down by one, past
-- a deleted or an inserted entry) keeps the month's order, so it leaves the
-- totals as they are and fires nothing: a busy month renumbers in one pass.
create trigger 日记帐月计_更改 after update of 借方, 贷方, 单位名称, 科目名称, 年, 月 on 日记帐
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

-- The totals of the entries already in the book.
insert into 日记帐月计
select 单位名称, 科目名称, 年, 月, sum(借方分), sum(贷方分), min(余额分) from 日记帐月计_行
 where 单位名称 is not null and 科目名称 is not null and 年 is not null and 月 is not null
 group by 单位名称, 科目名称, 年, 月;

pragma user_version = 1;
