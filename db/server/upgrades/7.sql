-- Version 7: what a month's reconciliation carries from earlier months (the
-- statement lines and journal entries still outstanding) is found through
-- indexes of its own, without reading the months already settled, as the
-- book file's upgrade 7 describes: 日记帐.对帐月 is the month of the line an
-- entry is matched with, 银行对帐单.日记帐月 the month of the entry a line is
-- matched with, both empty while unmatched, kept by triggers. Run again, it
-- changes nothing.

alter table 日记帐 add column if not exists 对帐月 integer;
alter table 银行对帐单 add column if not exists 日记帐月 integer;

update 银行对帐单 s set 日记帐月 = j.年 * 100 + j.月 from 日记帐 j where j.rowid = s.日记帐行;
update 日记帐 j set 对帐月 = m.月份
  from (select s.日记帐行, s.单位名称, s.科目名称, min(s.年 * 100 + s.月) as 月份 from 银行对帐单 s
         where s.日记帐行 is not null group by s.日记帐行, s.单位名称, s.科目名称) m
 where j.rowid = m.日记帐行 and j.单位名称 = m.单位名称 and j.科目名称 = m.科目名称;

create index if not exists ix_日记帐_未达 on 日记帐 (单位名称, 科目名称, 日期, 对帐月)
 where 对帐月 is null or 对帐月 > 年 * 100 + 月;
create index if not exists ix_银行对帐单_未达 on 银行对帐单 (单位名称, 科目名称, 年, 月, 日记帐月)
 where 日记帐月 is null or 日记帐月 > 年 * 100 + 月;

-- The month of a line's entry, as its match is written (a line is imported
-- unmatched; one copied from other books comes with its month).
create or replace function 银行对帐单_日记帐月() returns trigger
language plpgsql as $$
begin
  new.日记帐月 := (select j.年 * 100 + j.月 from 日记帐 j where j.rowid = new.日记帐行);
  return new;
end $$;
drop trigger if exists 银行对帐单_日记帐月 on 银行对帐单;
create trigger 银行对帐单_日记帐月 before update of 日记帐行 on 银行对帐单
  for each row execute function 银行对帐单_日记帐月();

-- The month of an entry's line, for the entries a line took or let go.
create or replace function 银行对帐单_对帐月() returns trigger
language plpgsql as $$
declare
  entries bigint[];
begin
  if tg_op in ('UPDATE', 'DELETE') then
    entries := array_append(entries, old.日记帐行);
  end if;
  if tg_op = 'UPDATE' then
    entries := array_append(entries, new.日记帐行);
  end if;
  update 日记帐 set 对帐月 = (select min(s.年 * 100 + s.月) from 银行对帐单 s where s.日记帐行 = 日记帐.rowid
                                   and s.单位名称 = 日记帐.单位名称 and s.科目名称 = 日记帐.科目名称)
   where rowid = any (entries);
  return null;
end $$;
drop trigger if exists 银行对帐单_对帐月 on 银行对帐单;
create trigger 银行对帐单_对帐月 after delete or update of 日记帐行 on 银行对帐单
  for each row execute function 银行对帐单_对帐月();

-- An entry moved to another month moves its lines' settling with it.
create or replace function 日记帐_对帐() returns trigger
language plpgsql as $$
begin
  if old.年 is distinct from new.年 or old.月 is distinct from new.月 then
    update 银行对帐单 set 日记帐月 = new.年 * 100 + new.月 where 日记帐行 = new.rowid;
  end if;
  return null;
end $$;
drop trigger if exists 日记帐_对帐 on 日记帐;
create trigger 日记帐_对帐 after update of 年, 月 on 日记帐
  for each row execute function 日记帐_对帐();
