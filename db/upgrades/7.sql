-- Version 7: what a month's reconciliation carries from earlier months (the
-- statement lines and journal entries still outstanding) is found through
-- indexes of its own, without reading the months already settled, so that a
-- month costs the same in the fifth year of statements as in the first.
--
-- 日记帐.对帐月 is the month (年 * 100 + 月) of the statement line an entry is
-- matched with, empty while it is matched with none; 银行对帐单.日记帐月 the
-- month of the journal entry a line is matched with, empty while it is
-- matched with none (or its entry is gone). A match is settled from the later
-- of the two months on; an entry or line outstanding past its own month is
-- one unmatched or matched with one of a later month, and only those stand in
-- the two partial indexes. Triggers keep both columns with the matches,
-- whoever writes them; a line is imported unmatched, and one copied from
-- other books comes with both months as they were there. Run again, it
-- changes nothing (a column already there is not added again).

alter table 日记帐 add column 对帐月 integer;
alter table 银行对帐单 add column 日记帐月 integer;

update 银行对帐单 set 日记帐月 = (select j.年 * 100 + j.月 from 日记帐 j where j.rowid = 银行对帐单.日记帐行)
 where 日记帐行 is not null;
update 日记帐 set 对帐月 = (select min(s.年 * 100 + s.月) from 银行对帐单 s where s.日记帐行 = 日记帐.rowid
                                 and s.单位名称 = 日记帐.单位名称 and s.科目名称 = 日记帐.科目名称)
 where rowid in (select 日记帐行 from 银行对帐单 where 日记帐行 is not null);

create index if not exists ix_日记帐_未达 on 日记帐 (单位名称, 科目名称, 日期, 对帐月)
 where 对帐月 is null or 对帐月 > 年 * 100 + 月;
create index if not exists ix_银行对帐单_未达 on 银行对帐单 (单位名称, 科目名称, 年, 月, 日记帐月)
 where 日记帐月 is null or 日记帐月 > 年 * 100 + 月;

create trigger if not exists 银行对帐单_对帐_更改 after update of 日记帐行 on 银行对帐单
begin
  update 银行对帐单 set 日记帐月 = (select j.年 * 100 + j.月 from 日记帐 j where j.rowid = new.日记帐行)
   where rowid = new.rowid;
  update 日记帐 set 对帐月 = (select min(s.年 * 100 + s.月) from 银行对帐单 s where s.日记帐行 = 日记帐.rowid
                                   and s.单位名称 = 日记帐.单位名称 and s.科目名称 = 日记帐.科目名称)
   where rowid in (old.日记帐行, new.日记帐行);
end;

create trigger if not exists 银行对帐单_对帐_删除 after delete on 银行对帐单 when old.日记帐行 is not null
begin
  update 日记帐 set 对帐月 = (select min(s.年 * 100 + s.月) from 银行对帐单 s where s.日记帐行 = 日记帐.rowid
                                   and s.单位名称 = 日记帐.单位名称 and s.科目名称 = 日记帐.科目名称)
   where rowid = old.日记帐行;
end;

-- An entry moved to another month moves its lines' settling with it.
create trigger if not exists 日记帐_对帐_更改 after update of 年, 月 on 日记帐
 when old.年 is not new.年 or old.月 is not new.月
begin
  update 银行对帐单 set 日记帐月 = new.年 * 100 + new.月 where 日记帐行 = new.rowid;
end;

pragma user_version = 7;
