-- The application server's own state (SQLite): the connections of its clients and the session
-- numbers it handed out. Kept in the database so that any server process answers any call.

-- One row per client connection, keyed by a hash of its token (the token itself is a secret and
-- never stored). IND_LOGI is 'S' once ProgramLogin succeeded on it; LIS_EMPR lists the user's
-- companies as decimal numbers separated by commas.
CREATE TABLE SV_CONEX (
  HAS_TOKE CHAR(64)     NOT NULL PRIMARY KEY,
  PRG_IDEN VARCHAR(100) NOT NULL,
  IND_LOGI CHAR(1)      NOT NULL,
  COD_USUA VARCHAR(8),
  TIP_USUA VARCHAR(8),
  COD_EMPR SMALLINT,
  LIS_EMPR VARCHAR(2000),
  RMT_SESS INTEGER,
  COD_PROG VARCHAR(8),
  PRO_APPS VARCHAR(30),
  SRV_APPS VARCHAR(255),
  DIR_CLIE VARCHAR(64),
  FEC_CREA TIMESTAMP    NOT NULL,
  FEC_USOS TIMESTAMP    NOT NULL
);
CREATE INDEX SV_CONEX_USOS ON SV_CONEX (FEC_USOS);

-- Session numbers (the module's session identifier), one per successful login. They outlive
-- the connection so that the rows a session left (registry, error log) stay its user's.
CREATE TABLE SV_SESIO (
  RMT_SESS INTEGER      PRIMARY KEY AUTOINCREMENT,
  COD_USUA VARCHAR(8)   NOT NULL,
  COD_EMPR SMALLINT     NOT NULL,
  DIR_CLIE VARCHAR(64),
  FEC_INIC TIMESTAMP    NOT NULL
);
CREATE INDEX SV_SESIO_USUA ON SV_SESIO (COD_USUA);
