-- Version 5: the bank's statements of an account, imported from the files
-- the banks export, and which journal entry each statement line was matched
-- with; the statement's column headings remembered per account. Objects are
-- created only where missing, so that running it again changes nothing.

-- One line of a bank statement, filed under the month of its date. 行号
-- keeps the statement's own order within the month (the running balance
-- follows it). 收入 is the bank's 贷方 (money in), 支出 its 借方; 余额 is the
-- statement's balance after the line, empty when the statement has none.
-- 日记帐行 is the rowid of the journal entry the line was matched with.
create table if not exists 银行对帐单 (
  单位名称 text not null check (length(单位名称) <= 112),
  科目名称 text not null check (length(科目名称) <= 10),
  年       integer not null,
  月       integer not null,
  行号     integer not null,
  日期     text not null check (日期 glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  摘要     text check (length(摘要) <= 125),
  收入     real not null default 0,
  支出     real not null default 0,
  余额     real,
  对方户名 text check (length(对方户名) <= 125),
  对方帐号 text check (length(对方帐号) <= 125),
  流水号   text check (length(流水号) <= 125),
  日记帐行 integer
);
create index if not exists ix_银行对帐单_月 on 银行对帐单 (单位名称, 科目名称, 年, 月, 行号);
create index if not exists ix_银行对帐单_流水号 on 银行对帐单 (单位名称, 科目名称, 流水号);
create index if not exists ix_银行对帐单_日期 on 银行对帐单 (单位名称, 科目名称, 日期);
-- Whether a journal entry was matched, and in which month.
create index if not exists ix_银行对帐单_日记帐行 on 银行对帐单 (日记帐行);

-- For each account, the heading of the statement's column that each field
-- was read from last time (an empty heading: the field was left out).
create table if not exists 对帐单格式 (
  单位名称 text not null check (length(单位名称) <= 112),
  科目名称 text not null check (length(科目名称) <= 10),
  字段     text not null check (length(字段) <= 20),
  表头     text not null check (length(表头) <= 125),
  primary key (单位名称, 科目名称, 字段)
);

pragma user_version = 5;
