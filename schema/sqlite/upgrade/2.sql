-- Every run of the liquidation keeps its own row (BP_EJLIQ keeps only the last one of a company
-- and session): what it ran, when, how it ended and its totals, and the run that wrote each
-- result (SQLite).
-- EST_EJEC: 'P' en curso, 'T' terminada, 'E' con errores, 'D' detenida (USU_DETE asked it),
-- 'A' abandonada (cut short, or taken over by a later run of its company and session). A run
-- still 'P' whose HOR_VIVO is older than a minute has lost its process and reads as abandoned.
-- NUM_LIST the employees listed, NUM_PROC those processed, NUM_LIQU those whose result was
-- written, NUM_ERRO the log entries, PUN_LIQU the sum of their liquidated points.
CREATE TABLE BP_HILIQ (
  RMT_EJEC INTEGER      PRIMARY KEY AUTOINCREMENT,
  COD_EMPR SMALLINT     NOT NULL,
  RMT_IPRO INTEGER      NOT NULL,
  COD_USUA VARCHAR(8)   NOT NULL,
  FEC_PROC DATE         NOT NULL,
  FEC_INIC DATE         NOT NULL,
  FEC_FINA DATE         NOT NULL,
  PER_EVAL INTEGER,
  HOR_INIC TIMESTAMP    NOT NULL,
  HOR_FINA TIMESTAMP,
  HOR_VIVO TIMESTAMP    NOT NULL,
  EST_EJEC CHAR(1)      NOT NULL CHECK (EST_EJEC IN ('P', 'T', 'E', 'D', 'A')),
  NUM_LIST INTEGER      NOT NULL DEFAULT 0,
  NUM_PROC INTEGER      NOT NULL DEFAULT 0,
  NUM_LIQU INTEGER      NOT NULL DEFAULT 0,
  NUM_ERRO INTEGER      NOT NULL DEFAULT 0,
  PUN_LIQU NUMERIC(14,2) NOT NULL DEFAULT 0,
  USU_DETE VARCHAR(8)
);
CREATE INDEX BP_HILIQ_EMPRESA ON BP_HILIQ (COD_EMPR, RMT_EJEC);
CREATE INDEX BP_HILIQ_SESION ON BP_HILIQ (COD_EMPR, RMT_IPRO, EST_EJEC);

-- The run that wrote the result (a later run of the same range takes it over).
ALTER TABLE BP_LIQIN ADD COLUMN RMT_EJEC INTEGER;
CREATE INDEX BP_LIQIN_EJECUCION ON BP_LIQIN (RMT_EJEC);
