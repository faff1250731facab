-- The program's own role, loaded by the administrative role after schema.sql and again at every
-- start (it changes nothing the second time). The program runs no DDL: the role may not create
-- databases, roles or tables (temporary ones included), and holds only the rights its commands
-- use. Its password is set apart, never in this file.
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'wexo_app') THEN
        CREATE ROLE wexo_app LOGIN;
    END IF;
    ALTER ROLE wexo_app NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
    EXECUTE format('REVOKE CREATE, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
END
$$;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

GRANT SELECT, INSERT, UPDATE ON users, notes, tasks TO wexo_app;
GRANT SELECT, INSERT, UPDATE, DELETE ON mcp_auth TO wexo_app;
GRANT USAGE ON SEQUENCE notes_id_seq, tasks_id_seq, mcp_auth_id_seq TO wexo_app;
