-- Version 4: the journal's month view shows the balance after each entry
-- (余额) in a column of its own after 贷方. The widths kept for the month
-- view's columns from 方向 on move one place to the right, with the
-- columns, and 余额 starts at its designed width.

update 网格 set Numbers = Numbers + 1 where Name = '日记帐' and Numbers >= 6;
insert into 网格 (Name, Numbers, Size) values ('日记帐', 6, 96);

pragma user_version = 4;
