-- Version 6: a statement line's match goes with its journal entry. Deleting
-- the entry clears the match in the same transaction, whoever deletes, as a
-- cheque's 入帐行 is cleared: the book file gives a new entry the rowid that a
-- deleted one freed, and the line would follow it.

create trigger if not exists 银行对帐单_日记帐行_删除 after delete on 日记帐
begin
  update 银行对帐单 set 日记帐行 = null where 日记帐行 = old.rowid;
end;

-- Matches left by earlier versions: those whose entry is gone, and those
-- whose rowid a later entry of another account or of other money has taken.
update 银行对帐单 set 日记帐行 = null
 where 日记帐行 is not null
   and not exists (select 1 from 日记帐 j
                    where j.rowid = 银行对帐单.日记帐行
                      and j.单位名称 = 银行对帐单.单位名称 and j.科目名称 = 银行对帐单.科目名称
                      and (case when round(银行对帐单.收入 * 100) <> 0 then round(银行对帐单.收入 * 100)
                                else -round(银行对帐单.支出 * 100) end)
                        = (case when round(coalesce(j.借方, 0) * 100) <> 0 then round(coalesce(j.借方, 0) * 100)
                                else -round(coalesce(j.贷方, 0) * 100) end));

pragma user_version = 6;
