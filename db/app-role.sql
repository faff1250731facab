-- The program's own role, loaded by the administrative role after schema.sql and again at every
-- start (it changes nothing the second time). The program runs no DDL: the role may not create
-- databases, roles or tables (temporary ones included), and holds only the rights its commands
-- use. The role may change its own settings, so they are reset here, in every database too. Its
-- password is set apart, never in this file.
DO $$
DECLARE
    database_name name;
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'wexo_app') THEN
        CREATE ROLE wexo_app LOGIN;
    END IF;
    ALTER ROLE wexo_app NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
    ALTER ROLE wexo_app RESET ALL;
    FOR database_name IN
        SELECT datname FROM pg_db_role_setting JOIN pg_database ON pg_database.oid = setdatabase
        WHERE setrole = 'wexo_app'::regrole
    LOOP
        EXECUTE format('ALTER ROLE wexo_app IN DATABASE %I RESET ALL', database_name);
    END LOOP;
    EXECUTE format('REVOKE CREATE, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
END
$$;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

GRANT SELECT, INSERT, UPDATE ON users, notes, tasks TO wexo_app;
GRANT SELECT, INSERT, UPDATE, DELETE ON mcp_auth TO wexo_app;
GRANT USAGE ON SEQUENCE notes_id_seq, tasks_id_seq, mcp_auth_id_seq TO wexo_app;
