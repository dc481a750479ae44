-- Version 4: the journal's month view shows the balance after each entry
-- (余额) in a column of its own after 贷方. The widths kept for the month
-- view's columns from 方向 on move one place to the right, with the
-- columns, and 余额 starts at its designed width.
-- The index of the month view, voucher numbering and renumbering also holds
-- each entry's day and amounts, so that the daily funds report (and the
-- month totals and balance checks, which read a month's amounts) read the
-- rows of a span of months from the index alone, without reaching into the
-- table for every row.

update 网格 set Numbers = Numbers + 1 where Name = '日记帐' and Numbers >= 6;
insert into 网格 (Name, Numbers, Size) values ('日记帐', 6, 96);

drop index if exists ix_日记帐_月;
create index ix_日记帐_月 on 日记帐 (单位名称, 科目名称, 年, 月, 凭证编号, 日, 借方, 贷方);

pragma user_version = 4;
