-- Gives a further cashier's login role the rights that 松果簿 needs on the
-- server books, and the same on tables a later upgrade makes. Run it as the
-- role that owns the books (the one whose program made them), once per
-- cashier, after the books exist:
--
--   psql -h 192.168.1.10 -U chuna1 -d songguobu -v cashier=chuna2 -f db/server/grant_cashier.sql
--
-- The cashier's role itself is made by the server's administrator
-- (create role chuna2 login password '…'); this script gives it no other
-- rights than reading and writing the books.
\set ON_ERROR_STOP on

-- Sign in, and the work tables of its own session (the book preparation, the search).
grant connect, temporary on database :"DBNAME" to :"cashier";
grant usage on schema public to :"cashier";
-- Rows read and written; new rows take their keys from the tables' sequences.
grant select, insert, update, delete on all tables in schema public to :"cashier";
grant usage, select on all sequences in schema public to :"cashier";
-- The triggers that keep the month totals run with the writer's rights.
grant execute on all functions in schema public to :"cashier";
alter default privileges in schema public grant select, insert, update, delete on tables to :"cashier";
alter default privileges in schema public grant usage, select on sequences to :"cashier";
alter default privileges in schema public grant execute on functions to :"cashier";
