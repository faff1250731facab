-- The four tables of the workspace. The program creates no schema: load this file first.

CREATE TABLE users (
    id            TEXT PRIMARY KEY,
    email         TEXT NOT NULL UNIQUE,
    username      TEXT NOT NULL UNIQUE,
    password      TEXT NOT NULL,
    full_name     TEXT,
    avatar_url    TEXT DEFAULT NULL,
    is_verified   BOOLEAN NOT NULL,
    is_active     BOOLEAN NOT NULL,
    created_at    TIMESTAMPTZ NOT NULL DEFAULT now(),
    updated_at    TIMESTAMPTZ NOT NULL DEFAULT now(),
    last_login_at TIMESTAMPTZ DEFAULT NULL
);

CREATE TABLE notes (
    id          SERIAL PRIMARY KEY,
    user_id     TEXT NOT NULL REFERENCES users (id),
    title       TEXT NOT NULL,
    content     TEXT,
    tags        TEXT[],
    is_favorite BOOLEAN NOT NULL DEFAULT false,
    is_archived BOOLEAN NOT NULL DEFAULT false,
    is_deleted  BOOLEAN NOT NULL DEFAULT false,
    color       TEXT,
    reminder_at TIMESTAMPTZ DEFAULT NULL,
    created_at  TIMESTAMPTZ NOT NULL DEFAULT now(),
    updated_at  TIMESTAMPTZ NOT NULL DEFAULT now(),
    deleted_at  TIMESTAMPTZ DEFAULT NULL
);
CREATE INDEX notes_user_id ON notes (user_id);

CREATE TABLE tasks (
    id               SERIAL PRIMARY KEY,
    user_id          TEXT NOT NULL REFERENCES users (id),
    title            TEXT NOT NULL,
    description      TEXT,
    status           TEXT NOT NULL,
    priority         TEXT,
    duration_minutes INTEGER,
    tags             TEXT[],
    due_date         TIMESTAMPTZ,
    completed_at     TIMESTAMPTZ DEFAULT NULL,
    is_deleted       BOOLEAN NOT NULL DEFAULT false,
    position         INTEGER NOT NULL,
    created_at       TIMESTAMPTZ NOT NULL DEFAULT now(),
    updated_at       TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX tasks_user_id ON tasks (user_id);

CREATE TABLE mcp_auth (
    id                SERIAL PRIMARY KEY,
    user_id           TEXT NOT NULL REFERENCES users (id),
    provider          TEXT NOT NULL,
    provider_user_id  TEXT NOT NULL,
    provider_username TEXT,
    access_token      TEXT NOT NULL,
    refresh_token     TEXT,
    token_expires_at  TIMESTAMPTZ,
    provider_data     JSONB,
    created_at        TIMESTAMPTZ NOT NULL DEFAULT now(),
    updated_at        TIMESTAMPTZ NOT NULL DEFAULT now(),
    UNIQUE (user_id, provider)
);
