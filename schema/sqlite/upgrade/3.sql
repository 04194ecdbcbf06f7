-- The login throttle's counters, kept in the database so that every server process sees the
-- same ones (SQLite). CLA_INTE is "u:" and the user code, or "a:" and the client address;
-- NUM_FALL the failures in a row, NUM_ULTI the last one and NUM_TURN the earliest time the next
-- attempt may be checked, both in milliseconds since 1970. A row quiet for a quarter of an hour
-- is forgotten.
CREATE TABLE SV_INTEN (
  CLA_INTE VARCHAR(300) NOT NULL PRIMARY KEY,
  NUM_FALL INTEGER      NOT NULL,
  NUM_ULTI BIGINT       NOT NULL,
  NUM_TURN BIGINT       NOT NULL
);
CREATE INDEX SV_INTEN_ULTI ON SV_INTEN (NUM_ULTI);
