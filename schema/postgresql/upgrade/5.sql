-- The stopped run a run continues: it liquidates only the employees that run and the stopped runs
-- before it did not, so its own counts are of the rest. Null for a whole run (PostgreSQL).
ALTER TABLE BP_HILIQ ADD COLUMN RMT_CONT INTEGER;
