-- The general tables every process module of the suite uses: the error log, its header, the
-- programs master, the sequence counters, the flag log and the process registry (SQLite).

-- Programs master: the program codes a log may be written for.
CREATE TABLE GN_PROGR (
  COD_PROG CHAR(8)      NOT NULL PRIMARY KEY,
  NOM_PROG VARCHAR(100)
);

-- Error log: one row per log identity in the direct mode (its entries separated by CR LF), one
-- row per entry in the cached mode. RMT_ERRO is the rowid, so SQLite numbers it on insert and
-- never reuses a number; being unique on its own, it keeps the identity columns plus RMT_ERRO
-- unique as well.
CREATE TABLE GN_DLOGE (
  ACT_USUA VARCHAR(8)   NOT NULL,
  ACT_HORA TIMESTAMP    NOT NULL,
  ACT_ESTA CHAR(1)      NOT NULL,
  COD_EMPR SMALLINT     NOT NULL,
  RMT_LOGP INTEGER      NOT NULL,
  COD_USUA CHAR(8)      NOT NULL,
  COD_PROG CHAR(8)      NOT NULL,
  FEC_PROC TIMESTAMP    NOT NULL,
  RMT_ERRO INTEGER      PRIMARY KEY AUTOINCREMENT,
  RMT_THRD INTEGER      NOT NULL,
  TXT_ERRO TEXT
);
CREATE INDEX GN_DLOGE_LOG ON GN_DLOGE (COD_EMPR, RMT_LOGP, RMT_THRD);

-- Header of an error log, keyed like its entries.
CREATE TABLE GN_LOGPR (
  COD_EMPR SMALLINT     NOT NULL,
  RMT_LOGP INTEGER      NOT NULL,
  COD_USUA CHAR(8)      NOT NULL,
  COD_PROG CHAR(8)      NOT NULL,
  FEC_INIC TIMESTAMP,
  FEC_FINA TIMESTAMP,
  NUM_ERRO INTEGER,
  PRIMARY KEY (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG)
);

-- Last number handed out per company and numbered table. Its inserts name no columns, so the
-- column order is part of the contract.
CREATE TABLE GN_CORMT (
  COD_EMPR SMALLINT     NOT NULL,
  NOM_TABL VARCHAR(30)  NOT NULL,
  RMT_MAXI INTEGER,
  PRIMARY KEY (COD_EMPR, NOM_TABL)
);

-- Flag log: one numbered row per flag; RMT_FLAG comes from GN_CORMT per company.
CREATE TABLE GN_DLOGF (
  ACT_USUA VARCHAR(8)   NOT NULL,
  ACT_HORA TIMESTAMP    NOT NULL,
  ACT_ESTA CHAR(1)      NOT NULL,
  COD_EMPR SMALLINT     NOT NULL,
  RMT_LOGP INTEGER      NOT NULL,
  COD_USUA CHAR(8)      NOT NULL,
  COD_PROG CHAR(8)      NOT NULL,
  FEC_PROC TIMESTAMP    NOT NULL,
  RMT_FLAG INTEGER      NOT NULL,
  TXT_FLAG TEXT,
  PRIMARY KEY (COD_EMPR, RMT_FLAG)
);
CREATE INDEX GN_DLOGF_LOG ON GN_DLOGF (COD_EMPR, RMT_LOGP);

-- Process registry: the state of a running process, read by the progress monitor. A process
-- may keep several rows, told apart by RES_RGPR.
CREATE TABLE GN_RGPRO (
  RMT_IPRO INTEGER      NOT NULL,
  COD_EMPR SMALLINT     NOT NULL,
  COD_EMPL DOUBLE PRECISION,
  NOM_EMPL VARCHAR(128),
  NRO_REGI INTEGER,
  COD_USUA VARCHAR(8)   NOT NULL,
  COD_PROG VARCHAR(8)   NOT NULL,
  RES_RGPR CHAR(1),
  DES_RGPR VARCHAR(255),
  FEC_RGPR TIMESTAMP,
  NUM_RGPR DOUBLE PRECISION
);
CREATE INDEX GN_RGPRO_PROC ON GN_RGPRO (COD_EMPR, RMT_IPRO);
