-- Version 6: a statement line's match goes with its journal entry. Deleting
-- the entry clears the match in the same transaction, whoever deletes, as a
-- cheque's 入帐行 is cleared. Matches that no longer hold (the entry gone, or
-- of other money now) are cleared as the book file's upgrade clears them.

create or replace function 银行对帐单_日记帐行_删除() returns trigger
language plpgsql as $$
begin
  update 银行对帐单 set 日记帐行 = null where 日记帐行 = old.rowid;
  return null;
end $$;
drop trigger if exists 银行对帐单_日记帐行_删除 on 日记帐;
create trigger 银行对帐单_日记帐行_删除 after delete on 日记帐
  for each row execute function 银行对帐单_日记帐行_删除();

update 银行对帐单 s set 日记帐行 = null
 where s.日记帐行 is not null
   and not exists (select 1 from 日记帐 j
                    where j.rowid = s.日记帐行 and j.单位名称 = s.单位名称 and j.科目名称 = s.科目名称
                      and (case when s.收入 <> 0 then s.收入 else -s.支出 end)
                        = (case when coalesce(j.借方, 0) <> 0 then j.借方 else -coalesce(j.贷方, 0) end));
