-- The business tables of the insignia liquidation: companies, users and their rights, places,
-- employees, insignias and their assignments, area objectives, goals, evaluations, the
-- liquidation's results and its runs (SQLite).
-- Employees are looked up by key once per award when a run lists them: kept in key order
-- (WITHOUT ROWID), each lookup walks one tree instead of an index and the table.
-- Codes that the module binds as plain text (objective keys, user codes) are VARCHAR, never
-- CHAR: PostgreSQL pads CHAR and then no longer matches a text parameter, and both dialects
-- keep the same column types.

-- Countries.
CREATE TABLE GN_PAISE (
  COD_PAIS SMALLINT     NOT NULL PRIMARY KEY,
  NOM_PAIS VARCHAR(40)  NOT NULL,
  ABR_PAIS VARCHAR(8),
  IND_PAIS INTEGER,
  COD_MONE SMALLINT,
  ACT_USUA VARCHAR(8),
  ACT_HORA TIMESTAMP,
  ACT_ESTA CHAR(1)
);

-- Political divisions, three levels in one table: a department has COD_MPIO = 0, a
-- municipality COD_LOCA = 0, a locality neither. NOM_MPIO is the name at every level.
CREATE TABLE GN_DIVIP (
  COD_PAIS SMALLINT     NOT NULL,
  COD_DPTO SMALLINT     NOT NULL,
  COD_MPIO SMALLINT     NOT NULL DEFAULT 0,
  COD_LOCA SMALLINT     NOT NULL DEFAULT 0,
  NOM_MPIO VARCHAR(30)  NOT NULL,
  PRIMARY KEY (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA)
);

-- Companies. BMP_REPO is the logo the reports print.
CREATE TABLE GN_EMPRE (
  COD_EMPR SMALLINT     NOT NULL PRIMARY KEY,
  NOM_EMPR VARCHAR(100) NOT NULL,
  NIT_EMPR VARCHAR(20),
  PAI_EMPR SMALLINT,
  BMP_REPO BLOB
);

-- Users. PAS_HASH is libsodium's crypto_pwhash_str text (argon2id), never the password.
-- ACT_ESTA 'A' is an active user. Codes compare without regard to letter case and trailing
-- blanks, so two codes that compare equal cannot both exist.
CREATE TABLE GN_USUAR (
  COD_USUA VARCHAR(8)   NOT NULL PRIMARY KEY,
  NOM_USUA VARCHAR(60),
  PAS_HASH VARCHAR(255) NOT NULL,
  TIP_USUA VARCHAR(8),
  ACT_ESTA CHAR(1)      NOT NULL DEFAULT 'A'
);
CREATE UNIQUE INDEX GN_USUAR_CODIGO ON GN_USUAR (UPPER(RTRIM(COD_USUA)));

-- The companies each user may see.
CREATE TABLE GN_USEMP (
  COD_USUA VARCHAR(8)   NOT NULL,
  COD_EMPR SMALLINT     NOT NULL,
  PRIMARY KEY (COD_USUA, COD_EMPR)
);

-- Employees. ACT_ESTA 'A' is an active employee, 'I' one who left.
CREATE TABLE BI_EMPLE (
  COD_EMPR SMALLINT     NOT NULL,
  COD_EMPL DOUBLE PRECISION NOT NULL,
  NOM_EMPL VARCHAR(40)  NOT NULL,
  APE_EMPL VARCHAR(40),
  ACT_ESTA CHAR(1)      NOT NULL DEFAULT 'A' CHECK (ACT_ESTA IN ('A', 'I')),
  PRIMARY KEY (COD_EMPR, COD_EMPL)
) WITHOUT ROWID;

-- The insignias a company awards and the points each is worth.
CREATE TABLE BP_INSIG (
  COD_EMPR SMALLINT     NOT NULL,
  COD_INSI INTEGER      NOT NULL,
  NOM_INSI VARCHAR(60)  NOT NULL,
  PUN_INSI INTEGER      NOT NULL DEFAULT 0 CHECK (PUN_INSI >= 0),
  PRIMARY KEY (COD_EMPR, COD_INSI)
);

-- One insignia awarded to one employee on FEC_ASIG; RMT_ASIG numbers the awards per company.
CREATE TABLE BP_ASINS (
  COD_EMPR SMALLINT     NOT NULL,
  RMT_ASIG INTEGER      NOT NULL,
  COD_EMPL DOUBLE PRECISION NOT NULL,
  COD_INSI INTEGER      NOT NULL,
  FEC_ASIG DATE         NOT NULL,
  OBS_ASIG VARCHAR(255),
  PRIMARY KEY (COD_EMPR, RMT_ASIG),
  FOREIGN KEY (COD_EMPR, COD_EMPL) REFERENCES BI_EMPLE (COD_EMPR, COD_EMPL),
  FOREIGN KEY (COD_EMPR, COD_INSI) REFERENCES BP_INSIG (COD_EMPR, COD_INSI)
);
-- Covers the run's reading of a range: the employees, and the insignias for their points.
CREATE INDEX BP_ASINS_FECHA ON BP_ASINS (COD_EMPR, FEC_ASIG, COD_EMPL, COD_INSI);
CREATE INDEX BP_ASINS_EMPLEADO ON BP_ASINS (COD_EMPR, COD_EMPL, FEC_ASIG);

-- Area objectives of a company.
CREATE TABLE BP_OBARI (
  ACT_USUA VARCHAR(8)   NOT NULL,
  ACT_HORA TIMESTAMP    NOT NULL,
  ACT_ESTA CHAR(1)      NOT NULL,
  CAS_CONT INTEGER,
  ADJ_GUID VARCHAR(36),
  COD_EMPR SMALLINT     NOT NULL,
  COD_PERS VARCHAR(8)   NOT NULL,
  COD_OBES VARCHAR(8)   NOT NULL,
  COD_AREA VARCHAR(8)   NOT NULL,
  COD_OBAR VARCHAR(8)   NOT NULL,
  NOM_OBAR VARCHAR(255) NOT NULL,
  PRIMARY KEY (COD_EMPR, COD_PERS, COD_OBES, COD_AREA, COD_OBAR)
);

-- Goals: RMT_OMET is the goal of one year (ANO_META) of the goal RMT_META.
CREATE TABLE ED_FOMEI (
  COD_EMPR SMALLINT     NOT NULL,
  RMT_OMET INTEGER      NOT NULL,
  RMT_META INTEGER      NOT NULL,
  ANO_META INTEGER      NOT NULL,
  NOM_META VARCHAR(255),
  PRIMARY KEY (COD_EMPR, RMT_OMET)
);
CREATE INDEX ED_FOMEI_META ON ED_FOMEI (COD_EMPR, RMT_META, ANO_META);

-- The area objectives a goal serves.
CREATE TABLE ED_DFOME (
  COD_EMPR SMALLINT     NOT NULL,
  RMT_META INTEGER      NOT NULL,
  COD_PERS VARCHAR(8)   NOT NULL,
  COD_OBES VARCHAR(8)   NOT NULL,
  COD_AREA VARCHAR(8)   NOT NULL,
  COD_OBAR VARCHAR(8)   NOT NULL,
  PRIMARY KEY (COD_EMPR, RMT_META, COD_PERS, COD_OBES, COD_AREA, COD_OBAR)
);

-- Performance evaluations: the score (0 to 100) of an employee in one evaluation period
-- (PER_IODO, named TRI_MEST) of a goal and year. The periods of a goal and year are the
-- distinct PER_IODO values, in ascending order.
CREATE TABLE ED_EVALU (
  COD_EMPR SMALLINT     NOT NULL,
  ANO_OMET INTEGER      NOT NULL,
  RMT_OMET INTEGER      NOT NULL,
  PER_IODO INTEGER      NOT NULL,
  TRI_MEST VARCHAR(3),
  COD_EMPL DOUBLE PRECISION NOT NULL,
  PUN_EVAL NUMERIC(5,2) NOT NULL CHECK (PUN_EVAL >= 0 AND PUN_EVAL <= 100),
  PRIMARY KEY (COD_EMPR, ANO_OMET, RMT_OMET, PER_IODO, COD_EMPL)
);

-- The liquidation of one employee for one range: the insignias awarded in it, their points,
-- the evaluation score applied (NULL without evaluation) and the points liquidated. A later
-- liquidation of the same range replaces the row.
CREATE TABLE BP_LIQIN (
  COD_EMPR SMALLINT     NOT NULL,
  COD_EMPL DOUBLE PRECISION NOT NULL,
  FEC_INIC DATE         NOT NULL,
  FEC_FINA DATE         NOT NULL,
  NUM_INSI INTEGER      NOT NULL,
  PUN_TOTA INTEGER      NOT NULL,
  PUN_EVAL NUMERIC(5,2),
  PUN_LIQU NUMERIC(12,2) NOT NULL,
  FEC_LIQU TIMESTAMP    NOT NULL,
  RMT_IPRO INTEGER      NOT NULL,
  COD_USUA VARCHAR(8)   NOT NULL,
  PRIMARY KEY (COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA)
);

-- Runs of the liquidation, one row per company and session: EST_EJEC 'P' while it runs,
-- 'T' once it ended. FEC_VIVO is the run's last sign of life, so that a claim left by a
-- process that died can be taken over.
CREATE TABLE BP_EJLIQ (
  COD_EMPR SMALLINT     NOT NULL,
  RMT_IPRO INTEGER      NOT NULL,
  COD_USUA VARCHAR(8)   NOT NULL,
  EST_EJEC CHAR(1)      NOT NULL CHECK (EST_EJEC IN ('P', 'T')),
  NUM_TOTA INTEGER      NOT NULL DEFAULT 0,
  NUM_PROC INTEGER      NOT NULL DEFAULT 0,
  NUM_ERRO INTEGER      NOT NULL DEFAULT 0,
  FEC_INIC TIMESTAMP    NOT NULL,
  FEC_FINA TIMESTAMP,
  FEC_VIVO TIMESTAMP    NOT NULL,
  PRIMARY KEY (COD_EMPR, RMT_IPRO)
);
