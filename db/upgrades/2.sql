-- Version 2: a cheque remembers the journal row it was posted as (入帐行,
-- that row's rowid), so that it is posted once. Deleting the row frees the
-- cheque again: the trigger clears the mark in the same transaction, whoever
-- deletes, so a mark always names a row that exists and a rowid used again
-- later names no cheque.

alter table 支票管理 add column 入帐行 integer;

-- One cheque per journal row; the trigger finds the cheque by it.
create unique index ix_支票管理_入帐行 on 支票管理 (入帐行) where 入帐行 is not null;

create trigger 支票管理_入帐行_删除 after delete on 日记帐
begin
  update 支票管理 set 入帐行 = null where 入帐行 = old.rowid;
end;

pragma user_version = 2;
