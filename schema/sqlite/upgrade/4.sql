-- The user code index is an index on UPPER(RTRIM(COD_USUA)). The server's SQLite connections
-- have an UPPER that changes every letter, as PostgreSQL's does; a file whose index was built
-- with SQLite's own UPPER, which changes only ASCII letters, holds keys such as 'PEñA' that a
-- lookup of 'PEÑA' never meets, so the user cannot log in. Rebuilding the index gives every key
-- its full upper case; it fails, and the file stays at version 3, if two users' codes differ
-- only in the case of such letters (rename one of them first).
REINDEX GN_USUAR_CODIGO;
