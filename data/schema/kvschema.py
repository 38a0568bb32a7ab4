#!/usr/bin/env python3
"""Generator of everything that follows from the schema source kelvaro.schema.

    kvschema.py <schema-file> <out-dir> [--generated TEXT]

Writes into <out-dir>:
    kelvaro_sqlite.sql, kelvaro_postgresql.sql   DDL of a new database
    masterdatabase.xml                           the database definition file
    schema/kvschema_catalog.cpp                  the catalogue behind schema/catalog.h
    tables/kelvarodminterfaces.h                         per-table interfaces
    tables/kelvarodm.h, tables/kelvarodm.cpp record classes, modules, registration

A schema that breaks a rule (columns out of lookup order, a key that is not a
column, an unknown registration name, ...) stops the build with the file and
line of the fault.
"""

import os
import re
import shlex
import sys
from xml.sax.saxutils import escape, quoteattr

TYPES = {
    # name: (field-type name, field-type code, fixed size or None, ADO type)
    "integer": ("ftInteger", 3, 0, 3),
    "smallint": ("ftSmallint", 2, 0, 2),
    "word": ("ftWord", 4, 0, 17),
    "boolean": ("ftBoolean", 5, 2, 11),
    "float": ("ftFloat", 6, 0, 5),
    "decimal": ("ftBCD", 8, 0, 6),
    "datetime": ("ftDateTime", 11, 0, 7),
    "bytes": ("ftBytes", 12, 0, 128),
    "text": ("ftWideString", 24, None, 130),
    "memo": ("ftWideString", 24, 0, 130),
}

# Words that cannot name a table or column unquoted on one of the engines.
RESERVED = {
    "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "both", "case", "cast",
    "check", "collate", "column", "constraint", "create", "current_catalog", "current_date", "current_role",
    "current_time", "current_timestamp", "current_user", "default", "deferrable", "desc", "distinct", "do",
    "else", "end", "except", "false", "fetch", "for", "foreign", "from", "grant", "group", "having", "in",
    "initially", "intersect", "into", "lateral", "leading", "limit", "localtime", "localtimestamp", "not",
    "null", "offset", "on", "only", "or", "order", "placing", "primary", "references", "returning", "select",
    "session_user", "some", "symmetric", "table", "then", "to", "trailing", "true", "union", "unique", "user",
    "using", "variadic", "when", "where", "window", "with", "authorization", "binary", "collation",
    "concurrently", "cross", "freeze", "full", "ilike", "inner", "is", "isnull", "join", "left", "like",
    "natural", "notnull", "outer", "overlaps", "right", "similar", "tablesample", "verbose",
    # SQLite
    "autoincrement", "index", "add", "alter", "between", "by", "commit", "delete", "drop", "escape", "exists",
    "if", "insert", "not", "set", "transaction", "update", "values", "view", "vacuum",
}

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "const",
    "constexpr", "continue", "default", "delete", "do", "double", "else", "enum", "explicit", "export",
    "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace",
    "new", "noexcept", "not", "nullptr", "operator", "or", "private", "protected", "public", "register",
    "return", "short", "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "while", "xor",
}

# Members of the record base that an accessor of the same name would hide.
RECORD_MEMBERS = {
    "FieldByName", "FieldByIndex", "FieldCount", "FieldName", "IndexOfField", "FieldSize", "FieldType",
    "KeyFieldName", "TableName", "OrvRootDM", "Meta", "KeyField", "Connection", "field", "Meta_",
    "FieldFlag", "FieldCaption", "FieldHint", "FieldRender", "FieldSortField", "FieldWidth", "FieldWidth2",
    "DefaultCaption", "DefaultCount", "DefaultFieldIndex", "DefaultWidth2", "DefaultWidth", "DefaultRender",
    "DefaultSortField", "View", "ViewMeta_",
}


class SchemaError(Exception):
    pass


class Column:
    def __init__(self, name, type_, size, line):
        self.name = name
        self.type = type_
        self.size = size
        self.dbsize = None
        self.default = None
        self.added = False
        self.line = line
        # Display metadata of a view column.
        self.show = False
        self.caption = None
        self.hint = ""
        self.render = "String"
        self.sort = None
        self.width = 64
        self.width2 = None

    @property
    def field_type(self):
        return TYPES[self.type][0]

    @property
    def meta_size(self):
        return self.size

    @property
    def stored_size(self):
        return self.dbsize if self.dbsize is not None else self.size


class Index:
    def __init__(self, table, columns, unique, name, line):
        self.columns = columns
        self.unique = unique
        self.name = name or "%s_%s" % (table, "_".join(columns))
        self.line = line


class Relation:
    def __init__(self, kind, name, line):
        self.kind = kind  # "table" or "view"
        self.name = name
        self.line = line
        self.key = None
        self.object = None
        self.config = False
        self.iid = None
        self.join = None
        self.module = None  # header of a hand-written module class of a view
        self.columns = []
        self.sql = {}
        self.defaults = []  # (column name, line) of a view's default column set
        self.indexes = []   # Index objects of a table

    def column(self, name):
        for c in self.columns:
            if c.name.lower() == name.lower():
                return c
        return None

    @property
    def key_column(self):
        return self.column(self.key)


def lookup_key(name):
    return name.lower().encode("latin-1")


def parse(path):
    tables, views = [], []
    registers = {"client": [], "config": [], "joins": []}
    current = None
    sql_engine = None
    sql_lines = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")

    def fail(lineno, message):
        raise SchemaError("%s:%d: %s" % (path, lineno, message))

    for lineno, raw in enumerate(lines, 1):
        if sql_engine is not None:
            if raw.strip() == "endsql":
                if sql_engine in current.sql:
                    fail(lineno, "view %s has two queries for %s" % (current.name, sql_engine))
                current.sql[sql_engine] = "\n".join(sql_lines).strip()
                sql_engine = None
            else:
                sql_lines.append(raw.rstrip())
            continue
        try:
            words = shlex.split(raw, comments=True)
        except ValueError as e:
            fail(lineno, "cannot read the line: %s" % e)
        if not words:
            continue
        if current is None:
            if words[0] in ("table", "view"):
                if len(words) < 2:
                    fail(lineno, "%s without a name" % words[0])
                current = Relation(words[0], words[1], lineno)
                for w in words[2:]:
                    if w == "config" and current.kind == "table":
                        current.config = True
                    elif "=" in w:
                        k, v = w.split("=", 1)
                        if k == "key":
                            current.key = v
                        elif k == "object" and current.kind == "table":
                            current.object = v
                        elif k == "iid" and current.kind == "table":
                            current.iid = v
                        elif k == "join" and current.kind == "view":
                            current.join = v
                        elif k == "module" and current.kind == "view":
                            current.module = v
                        else:
                            fail(lineno, "unknown attribute %s" % k)
                    else:
                        fail(lineno, "unknown word %s" % w)
                if not current.key:
                    fail(lineno, "%s %s has no key=" % (current.kind, current.name))
            elif words[0] == "register":
                if len(words) < 3 or words[1] not in registers:
                    fail(lineno, "register client|config|joins <names>")
                registers[words[1]].extend((w, lineno) for w in words[2:])
            else:
                fail(lineno, "expected table, view or register")
            continue
        if words[0] == "end":
            (tables if current.kind == "table" else views).append(current)
            current = None
            continue
        if words[0] == "index":
            if current.kind != "table" or len(words) < 2:
                fail(lineno, "index <Column>[,<Column>...] [unique] [name=<Name>] belongs in a table")
            unique, name = False, None
            for w in words[2:]:
                if w == "unique":
                    unique = True
                elif w.startswith("name="):
                    name = w[5:]
                else:
                    fail(lineno, "unknown word %s" % w)
            current.indexes.append(Index(current.name, words[1].split(","), unique, name, lineno))
            continue
        if words[0] == "defaults":
            if current.kind != "view":
                fail(lineno, "defaults belong in a view")
            current.defaults.extend((w, lineno) for w in words[1:])
            continue
        if words[0] == "sql":
            if current.kind != "view" or len(words) != 2 or words[1] not in ("sqlite", "postgresql", "any"):
                fail(lineno, "sql sqlite|postgresql|any belongs in a view")
            sql_engine = words[1]
            sql_lines = []
            continue
        name = words[0]
        if len(words) < 2 or words[1] not in TYPES:
            fail(lineno, "column %s needs one of the types %s" % (name, ", ".join(TYPES)))
        type_ = words[1]
        rest = words[2:]
        if type_ == "text":
            if not rest or not rest[0].isdigit() or int(rest[0]) < 1:
                fail(lineno, "text column %s needs a size" % name)
            size = int(rest[0])
            rest = rest[1:]
        else:
            size = TYPES[type_][2]
        col = Column(name, type_, size, lineno)
        for w in rest:
            if w == "added":
                col.added = True
            elif w.startswith("dbsize="):
                col.dbsize = int(w[7:])
                if type_ != "text" or col.dbsize < size:
                    fail(lineno, "dbsize widens a text column only")
            elif w.startswith("default="):
                col.default = w[8:]
                if col.default == "now" and type_ != "datetime":
                    fail(lineno, "default=now needs a datetime column")
            elif current.kind == "view" and w == "show":
                col.show = True
            elif current.kind == "view" and "=" in w and w.split("=", 1)[0] in (
                    "caption", "hint", "render", "sort", "width", "width2"):
                k, v = w.split("=", 1)
                if k in ("width", "width2"):
                    if not re.match(r"^-?\d+$", v):
                        fail(lineno, "%s must be a whole number" % k)
                    v = int(v)
                setattr(col, k, v)
            else:
                fail(lineno, "unknown word %s" % w)
        current.columns.append(col)
    if current is not None:
        fail(current.line, "%s %s has no end" % (current.kind, current.name))
    if sql_engine is not None:
        fail(len(lines), "sql block without endsql")
    validate(path, tables, views, registers)
    # One query for both engines.
    for v in views:
        if "any" in v.sql:
            query = v.sql.pop("any")
            v.sql = {"sqlite": query, "postgresql": query}
    # A table the configuration utility registers counts as one of its tables.
    config = {name for name, _ in registers["config"]}
    for t in tables:
        t.config = t.config or t.name in config
    return tables, views, registers


def validate(path, tables, views, registers):
    def fail(line, message):
        raise SchemaError("%s:%d: %s" % (path, line, message))

    ident = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
    seen = {}
    index_names = set()
    for rel in tables + views:
        if not ident.match(rel.name):
            fail(rel.line, "bad name %s" % rel.name)
        if rel.name.lower() in seen:
            fail(rel.line, "%s is declared twice" % rel.name)
        seen[rel.name.lower()] = rel
        if rel.name.lower() in RESERVED:
            fail(rel.line, "%s is a reserved word" % rel.name)
        previous = None
        for c in rel.columns:
            if not ident.match(c.name):
                fail(c.line, "bad column name %s" % c.name)
            if c.name.lower() in RESERVED:
                fail(c.line, "column %s is a reserved word" % c.name)
            if c.name in CPP_KEYWORDS:
                fail(c.line, "column %s cannot name an accessor" % c.name)
            if previous is not None and lookup_key(previous.name) >= lookup_key(c.name):
                fail(c.line, "column %s is out of lookup order after %s (columns are sorted by their "
                             "lower-cased names)" % (c.name, previous.name))
            previous = c
        for ix in rel.indexes:
            if not ident.match(ix.name) or len(ix.name) > 63:
                fail(ix.line, "bad index name %s" % ix.name)
            if ix.name.lower() in index_names:
                fail(ix.line, "index %s is declared twice" % ix.name)
            index_names.add(ix.name.lower())
            for c in ix.columns:
                col = rel.column(c)
                if col is None:
                    fail(ix.line, "index column %s is not a column of %s" % (c, rel.name))
                if col.name != c:
                    fail(ix.line, "index column %s is spelled %s in the columns" % (c, col.name))
        if rel.kind == "table":
            key = rel.key_column
            if key is None:
                fail(rel.line, "key %s is not a column of %s" % (rel.key, rel.name))
            if key.name != rel.key:
                fail(rel.line, "key %s is spelled %s in the columns" % (rel.key, key.name))
        else:
            if rel.columns and rel.key_column is None:
                fail(rel.line, "key %s is not a column of view %s" % (rel.key, rel.name))
            if set(rel.sql) not in (set(), {"sqlite", "postgresql"}, {"any"}):
                fail(rel.line, "view %s needs its query for both engines (or one for any)" % rel.name)
            if rel.module and not rel.join:
                fail(rel.line, "view %s has a module but no join type" % rel.name)
            if rel.module and not re.match(r"^[A-Za-z0-9_/]+\.h$", rel.module):
                fail(rel.line, "module %s is not a header path" % rel.module)
            if rel.sql and not rel.columns:
                fail(rel.line, "view %s has a query but no columns" % rel.name)
            for c in rel.columns:
                if c.sort and rel.column(c.sort) is None:
                    fail(c.line, "sort column %s is not a column of view %s" % (c.sort, rel.name))
            seen_defaults = set()
            for name, line in rel.defaults:
                c = rel.column(name)
                if c is None:
                    fail(line, "default column %s is not a column of view %s" % (name, rel.name))
                if not c.show:
                    fail(line, "default column %s of view %s is not shown (add show)" % (name, rel.name))
                if name.lower() in seen_defaults:
                    fail(line, "default column %s is given twice" % name)
                seen_defaults.add(name.lower())

    objects = {}
    for t in tables:
        if t.object:
            if t.object.lower() in objects:
                fail(t.line, "object type %s is given twice" % t.object)
            objects[t.object.lower()] = t
    def check_registration(entries, declared, attribute, owner, kind):
        # Every registered name belongs to one declaration, once; every declared name is registered.
        seen = set()
        for name, line in entries:
            item = declared.get(name.lower())
            if item is None or getattr(item, attribute) != name:
                fail(line, "no %s has the %s %s" % (owner, kind, name))
            if name.lower() in seen:
                fail(line, "%s %s is registered twice" % (kind, name))
            seen.add(name.lower())
        for item in declared.values():
            if getattr(item, attribute).lower() not in seen:
                fail(item.line, "%s %s is never registered" % (kind, getattr(item, attribute)))

    check_registration(registers["client"], objects, "object", "table", "object type")
    check_registration(registers["joins"], {v.join.lower(): v for v in views if v.join}, "join", "view", "join type")
    by_name = {t.name: t for t in tables}
    seen_config = set()
    for name, line in registers["config"]:
        if name not in by_name:
            fail(line, "no table is named %s" % name)
        if name.lower() in seen_config:
            fail(line, "table %s is registered twice" % name)
        seen_config.add(name.lower())
    for t in tables:
        if t.config and t.name.lower() not in seen_config:
            fail(t.line, "configuration table %s is never registered" % t.name)


# ---------------------------------------------------------------------------
# DDL


def column_decl(engine, table, c):
    """The column's declaration after its name."""
    is_key = table.kind == "table" and c.name == table.key
    sqlite = engine == "sqlite"
    if is_key:
        if c.type == "integer":
            return ("INTEGER PRIMARY KEY AUTOINCREMENT" if sqlite
                    else "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
        return ("TEXT COLLATE NOCASE NOT NULL PRIMARY KEY" if sqlite else "citext NOT NULL PRIMARY KEY")
    # SQLite keeps yes/no as 0/1 and date-times as ISO text either way; the
    # declared names BOOLEAN and DATETIME are what tell a reader to hand them
    # back as Boolean and date-time values.
    if c.type == "boolean":
        return "BOOLEAN NOT NULL DEFAULT 0" if sqlite else "smallint NOT NULL DEFAULT 0"
    base = {
        "integer": ("INTEGER", "integer"),
        "smallint": ("INTEGER", "smallint"),
        "word": ("INTEGER", "integer"),
        "float": ("REAL", "double precision"),
        "decimal": ("NUMERIC", "numeric(19,4)"),
        "datetime": ("DATETIME", "timestamp"),
        "bytes": ("BLOB", "bytea"),
        "text": ("TEXT COLLATE NOCASE", "citext"),
        "memo": ("TEXT", "text"),
    }[c.type][0 if sqlite else 1]
    if c.default == "now":
        base += (" DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))" if sqlite
                 else " DEFAULT LOCALTIMESTAMP(0)")
    elif c.default is not None:
        base += " DEFAULT %s" % c.default
    return base


def create_table(engine, t):
    cols = ",\n".join("  %s %s" % (c.name, column_decl(engine, t, c)) for c in t.columns)
    return "CREATE TABLE %s (\n%s\n)" % (t.name, cols)


def create_view(engine, v):
    return "CREATE VIEW %s AS\n%s" % (v.name, v.sql[engine].rstrip().rstrip(";"))


def create_index(t, ix):
    return "CREATE %sINDEX %s ON %s (%s)" % ("UNIQUE " if ix.unique else "", ix.name, t.name, ", ".join(ix.columns))


def statements(engine, tables, views):
    out = []
    if engine == "postgresql":
        out.append("CREATE EXTENSION IF NOT EXISTS citext")
    for t in tables:
        out.append(create_table(engine, t))
        out += [create_index(t, ix) for ix in t.indexes]
    out += [create_view(engine, v) for v in views if v.sql]
    return out


def sql_file(engine, tables, views):
    head = "-- Generated from kelvaro.schema; do not edit.\n-- A new, empty Kelvaro 5 database (%s).\n\n" % (
        "SQLite" if engine == "sqlite" else "PostgreSQL")
    return head + "".join(s + ";\n\n" for s in statements(engine, tables, views))


# ---------------------------------------------------------------------------
# masterdatabase.xml


def xml_field(t, c):
    is_key = c.name == t.key
    attrs = [("name", c.name)]
    nullable = not is_key and c.type != "boolean"
    if nullable:
        attrs.append(("nullable", "-1"))
    default = None
    if c.type == "boolean" and not is_key:
        default = "0"
    elif c.default == "now":
        default = "Now()"
    elif c.default is not None:
        default = c.default
    if default is not None:
        attrs.append(("default", default))
    attrs.append(("type", str(TYPES[c.type][3])))
    if is_key and c.type == "integer":
        attrs.append(("identity", "-1"))
    if c.type == "text":
        attrs.append(("length", str(c.stored_size)))
    if c.type == "decimal":
        attrs.append(("precision", "19"))
    text = " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs)
    if default is not None:
        return "        <field %s>\n          <default>%s</default>\n        </field>\n" % (text, escape(default))
    return "        <field %s/>\n" % text


def master_xml(tables, views, generated):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n']
    out.append('<kelvaro-database-definition version="1.0" generated=%s>\n' % quoteattr(generated))
    out.append("  <tables>\n")
    for t in sorted(tables, key=lambda r: lookup_key(r.name)):
        out.append("    <table name=%s>\n" % quoteattr(t.name))
        out.append("      <fields>\n")
        for c in t.columns:
            out.append(xml_field(t, c))
        out.append("      </fields>\n")
        out.append("      <indexes>\n")
        rows = [("PrimaryKey", t.key, True, True)]
        for ix in t.indexes:
            rows += [(ix.name, c, False, ix.unique) for c in ix.columns]
        rows.sort(key=lambda r: "%s|%s|%s|%s|" % (r[0], r[1], r[2], r[3]))
        for name, column, primary, unique in rows:
            attrs = [("name", name)]
            if primary:
                attrs.append(("primary", "True"))
            if unique:
                attrs.append(("unique", "True"))
            attrs.append(("column", column))
            out.append("        <index %s/>\n" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs))
        out.append("      </indexes>\n")
        out.append("      <links/>\n")
        out.append("    </table>\n")
    out.append("  </tables>\n")
    out.append("  <views>\n")
    for v in sorted((v for v in views if v.sql), key=lambda r: lookup_key(r.name)):
        out.append("    <view name=%s>\n" % quoteattr(v.name))
        out.append("      <fields>\n")
        for c in v.columns:
            out.append("        <field name=%s/>\n" % quoteattr(c.name))
        out.append("      </fields>\n")
        for engine in ("sqlite", "postgresql"):
            out.append("      <source engine=%s>%s</source>\n" % (quoteattr(engine), escape(v.sql[engine])))
        out.append("    </view>\n")
    out.append("  </views>\n")
    out.append("</kelvaro-database-definition>\n")
    return "".join(out)


# ---------------------------------------------------------------------------
# C++


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def cpp_raw(text):
    return 'R"kvsql(' + text + ')kvsql"'


def catalog_cpp(tables, views, registers):
    o = ["// Generated from kelvaro.schema by kvschema.py; do not edit.\n",
         "#include <schema/catalog.h>\n\n",
         "namespace kv::schema {\n\nnamespace {\n\nusing enum ColumnType;\n\n"]
    kinds = {"integer": "Integer", "smallint": "SmallInt", "word": "Word", "boolean": "Boolean",
             "float": "Float", "decimal": "Decimal", "datetime": "DateTime", "bytes": "Bytes",
             "text": "Text", "memo": "Memo"}

    def cols(prefix, rel):
        if not rel.columns:
            return
        o.append("const Column %s_%s[] = {\n" % (prefix, rel.name))
        for c in rel.columns:
            o.append("    {%s, %s, %d, %d, %d, %s, %s, %s, %s},\n" % (
                cstr(c.name), kinds[c.type], TYPES[c.type][1], c.meta_size, c.stored_size,
                "true" if c.added else "false",
                cstr(column_decl("sqlite", rel, c)) if rel.kind == "table" else "nullptr",
                cstr(column_decl("postgresql", rel, c)) if rel.kind == "table" else "nullptr",
                cstr(c.default) if c.default else "nullptr"))
        o.append("};\n")

    for t in tables:
        cols("kCols", t)
        if t.indexes:
            o.append("const Index kIndexes_%s[] = {\n" % t.name)
            for ix in t.indexes:
                o.append("    {%s, %s, %s},\n" % (cstr(ix.name), cstr(", ".join(ix.columns)), "true" if ix.unique else "false"))
            o.append("};\n")
    for v in views:
        cols("kViewCols", v)
    o.append("\nconst Table kTables[] = {\n")
    for t in tables:
        o.append("    {%s, %s, %s, %s, %s, kCols_%s, %s, %s, %s},\n" % (
            cstr(t.name), cstr(t.key), cstr(t.object) if t.object else "nullptr",
            "true" if t.config else "false", cstr(t.iid) if t.iid else "nullptr", t.name,
            cpp_raw(create_table("sqlite", t)), cpp_raw(create_table("postgresql", t)),
            ("kIndexes_%s" % t.name) if t.indexes else "{}"))
    o.append("};\n\n")
    if views:
        o.append("const View kViews[] = {\n")
    for v in views:
        o.append("    {%s, %s, %s, %s, %s, %s},\n" % (
            cstr(v.name), cstr(v.key), cstr(v.join) if v.join else "nullptr",
            ("std::span<const Column>(kViewCols_%s)" % v.name) if v.columns else "{}",
            cpp_raw(v.sql["sqlite"]) if v.sql else "nullptr",
            cpp_raw(v.sql["postgresql"]) if v.sql else "nullptr"))
    if views:
        o.append("};\n\n")
    for kind, arr in (("client", "kClientOrder"), ("joins", "kJoinOrder"), ("config", "kConfigOrder")):
        if not registers[kind]:
            continue
        o.append("const char *const %s[] = {\n" % arr)
        for name, _ in registers[kind]:
            o.append("    %s,\n" % cstr(name))
        o.append("};\n")
    o.append("\n} // namespace\n\n")
    o.append("std::span<const Table> tables() { return kTables; }\n")
    o.append("std::span<const View> views() { return %s; }\n" % ("kViews" if views else "{}"))
    for kind, arr, fn in (("client", "kClientOrder", "clientObjectTypes"), ("joins", "kJoinOrder", "clientJoinTypes"),
                          ("config", "kConfigOrder", "configObjectTypes")):
        o.append("std::span<const char *const> %s() { return %s; }\n" % (fn, arr if registers[kind] else "{}"))
    o.append("\n} // namespace kv::schema\n")
    return "".join(o)


def record_relations(tables, views):
    """Tables, and the views with a join type whose columns are known, get
    record classes; a view that programs read with their own SQL has none."""
    return [t for t in tables] + [v for v in views if v.columns and v.join]


def interfaces_h(rels):
    o = ["// Generated from kelvaro.schema by kvschema.py; do not edit.\n",
         "// The per-table interfaces: one accessor per column, in column order.\n",
         "#pragma once\n\n#include <framework/orvdmframework.h>\n\nnamespace kv::data {\n\n"]
    for r in rels:
        o.append("class I%s : public virtual IInterface {\npublic:\n" % r.name)
        for c in r.columns:
            o.append("    virtual TPDField &%s() = 0;\n" % c.name)
        o.append("};\n\n")
    o.append("} // namespace kv::data\n")
    return "".join(o)


def classes_h(rels, registers):
    o = ["// Generated from kelvaro.schema by kvschema.py; do not edit.\n",
         "// Record classes and table modules of every table and view.\n",
         "#pragma once\n\n#include <tables/kelvarodminterfaces.h>\n\n#include <framework/adorootdm.h>\n\n",
         "#include <memory>\n\nnamespace kv::data {\n\n"]
    for r in rels:
        base = "TOrvViewRecord" if r.kind == "view" else "TOrvRecord"
        o.append("class T%s final : public %s, public I%s {\npublic:\n" % (r.name, base, r.name))
        o.append("    static const TTableMeta Meta_;\n")
        if r.kind == "view":
            o.append("    static const TViewMeta ViewMeta_;\n")
        o.append("    explicit T%s(std::shared_ptr<db::Connection> connection);\n" % r.name)
        hidden = sorted({c.name for c in r.columns if c.name in RECORD_MEMBERS})
        for name in hidden:
            o.append("    using %s::%s;\n" % (base, name))
        for i, c in enumerate(r.columns):
            o.append("    TPDField &%s() override { return field(%d); }\n" % (c.name, i))
        # The fields live in the record itself: a record is one block.
        o.append("\nprivate:\n    TPDField m_storage[%d];\n" % len(r.columns))
        if r.module:
            # The module class T<VIEW>DM is written by hand on this base.
            o.append("};\nusing T%sDMBase = TGeneratedDM<T%s, I%s>;\n\n" % (r.name, r.name, r.name))
        else:
            o.append("};\nusing T%sDM = TGeneratedDM<T%s, I%s>;\n\n" % (r.name, r.name, r.name))
    o.append("// Registers the client's table modules by object-type name, in the fixed\n"
             "// order, then its view modules through RegisterKelvaroJoinTypes; every\n"
             "// module works on `connection`.\n"
             "void RegisterKelvaroTypes(const std::shared_ptr<db::Connection> &connection);\n\n"
             "// Registers the client's view modules by join-type name, in the fixed order.\n"
             "// Join types whose view has no columns in the schema yet are skipped; their\n"
             "// names are returned.\n"
             "QStringList RegisterKelvaroJoinTypes(const std::shared_ptr<db::Connection> &connection);\n\n"
             "// The configuration utility's registration: every table it declares, under\n"
             "// its table name, in the fixed order.\n"
             "bool RegisterObjectTypes(const std::shared_ptr<db::Connection> &connection);\n\n"
             "// A new table module of the table or view of that name (case ignored), or\n"
             "// nullptr; lets generic code reach every generated module.\n"
             "IOrvRootDMPtr CreateModuleForTable(const QString &tableName,\n"
             "                                  const std::shared_ptr<db::Connection> &connection);\n"
             "// The record metadata of a table or view by name (case ignored), or nullptr.\n"
             "const TTableMeta *MetaForTable(const QString &tableName);\n\n"
             "} // namespace kv::data\n")
    modules = [r.module for r in rels if r.module]
    if modules:
        o.append("\n// Module classes written by hand on the generated bases.\n")
        for m in modules:
            o.append("#include <%s>\n" % m)
    return "".join(o)


def classes_cpp(rels, tables, views, registers):
    o = ["// Generated from kelvaro.schema by kvschema.py; do not edit.\n",
         "#include <tables/kelvarodm.h>\n\n#include <schema/schemacheck.h>\n\n#include <framework/framework.h>\n\n",
         "namespace kv::data {\n\nnamespace {\nusing enum TFieldType;\n\n"]
    for r in rels:
        o.append("const TColumnMeta kColumns_%s[] = {\n" % r.name)
        for c in r.columns:
            o.append("    {%s, %s, %d},\n" % (cstr(c.name), c.field_type, c.meta_size))
        o.append("};\n")
        if r.kind == "view":
            o.append("const TJoinColumnMeta kJoin_%s[] = {\n" % r.name)
            for c in r.columns:
                width2 = c.width if c.width2 is None else c.width2
                o.append("    {%s, %s, %s, %s, %s, %d, %d},\n" % (
                    "true" if c.show else "false", cstr(c.caption if c.caption is not None else c.name),
                    cstr(c.hint), cstr(c.render), cstr(c.sort if c.sort else c.name), c.width, width2))
            o.append("};\n")
            index = {c.name.lower(): i for i, c in enumerate(r.columns)}
            defaults = [index[name.lower()] for name, _ in r.defaults]
            if defaults:
                o.append("const int kDefaults_%s[] = {%s};\n" % (r.name, ", ".join(str(i) for i in defaults)))
    o.append("} // namespace\n\n")
    for r in rels:
        key_index = [i for i, c in enumerate(r.columns) if c.name.lower() == r.key.lower()][0]
        o.append("const TTableMeta T%s::Meta_{%s, %s, kColumns_%s, %d};\n" % (
            r.name, cstr(r.name), cstr(r.key), r.name, key_index))
        if r.kind == "view":
            o.append("const TViewMeta T%s::ViewMeta_{kJoin_%s, %s};\n" % (
                r.name, r.name, ("kDefaults_%s" % r.name) if r.defaults else "{}"))
            o.append("T%s::T%s(std::shared_ptr<db::Connection> connection)\n"
                     "    : TOrvViewRecord(Meta_, ViewMeta_, &T%sDM::Create, std::move(connection), m_storage)\n{\n}\n\n"
                     % (r.name, r.name, r.name))
        else:
            o.append("T%s::T%s(std::shared_ptr<db::Connection> connection)\n"
                     "    : TOrvRecord(Meta_, &T%sDM::Create, std::move(connection), m_storage)\n{\n}\n\n" % (r.name, r.name, r.name))
    objects = {t.object: t for t in tables if t.object}
    o.append("void RegisterKelvaroTypes(const std::shared_ptr<db::Connection> &connection)\n{\n"
             "    kv::schema::installCanonicalNames();\n")
    for name, _ in registers["client"]:
        o.append("    RegisterObjectType(QStringLiteral(%s), T%sDM::Create(connection));\n" % (
            cstr(name), objects[name].name))
    o.append("    RegisterKelvaroJoinTypes(connection);\n}\n\n")
    joins = {v.join: v for v in views if v.join}
    o.append("QStringList RegisterKelvaroJoinTypes(const std::shared_ptr<db::Connection> &connection)\n{\n"
             "    QStringList skipped;\n")
    for name, _ in registers["joins"]:
        v = joins[name]
        if v.columns:
            o.append("    RegisterJoinType(QStringLiteral(%s), T%sDM::Create(connection));\n" % (cstr(name), v.name))
        else:
            o.append("    skipped << QStringLiteral(%s);\n" % cstr(name))
    o.append("    return skipped;\n}\n\n")
    o.append("bool RegisterObjectTypes(const std::shared_ptr<db::Connection> &connection)\n{\n"
             "    kv::schema::installCanonicalNames();\n")
    for name, _ in registers["config"]:
        o.append("    RegisterObjectType(QStringLiteral(%s), T%sDM::Create(connection));\n" % (cstr(name), name))
    o.append("    return true;\n}\n\n")
    o.append("namespace {\nstruct Entry {\n    const char *name;\n    const TTableMeta *meta;\n"
             "    TADORootDMClass create;\n};\nconst Entry kEntries[] = {\n")
    for r in rels:
        o.append("    {%s, &T%s::Meta_, &T%sDM::Create},\n" % (cstr(r.name), r.name, r.name))
    o.append("};\nconst Entry *findEntry(const QString &name)\n{\n"
             "    for (const Entry &e : kEntries) {\n"
             "        if (name.compare(QLatin1StringView(e.name), Qt::CaseInsensitive) == 0)\n"
             "            return &e;\n    }\n    return nullptr;\n}\n} // namespace\n\n")
    o.append("IOrvRootDMPtr CreateModuleForTable(const QString &tableName,\n"
             "                                  const std::shared_ptr<db::Connection> &connection)\n{\n"
             "    const Entry *e = findEntry(tableName);\n    return e ? e->create(connection) : nullptr;\n}\n\n")
    o.append("const TTableMeta *MetaForTable(const QString &tableName)\n{\n"
             "    const Entry *e = findEntry(tableName);\n    return e ? e->meta : nullptr;\n}\n\n")
    o.append("} // namespace kv::data\n")
    return "".join(o)


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    args = argv[1:]
    generated = None
    if "--generated" in args:
        i = args.index("--generated")
        generated = args[i + 1]
        del args[i:i + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    schema, out = args
    if generated is None:
        import datetime
        epoch = os.environ.get("SOURCE_DATE_EPOCH")
        when = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch
                else datetime.datetime.fromtimestamp(os.path.getmtime(schema)))
        generated = when.strftime("%Y-%m-%d %H:%M:%S")
    try:
        tables, views, registers = parse(schema)
    except SchemaError as e:
        sys.stderr.write("error: %s\n" % e)
        return 1
    rels = record_relations(tables, views)
    write_file(os.path.join(out, "kelvaro_sqlite.sql"), sql_file("sqlite", tables, views))
    write_file(os.path.join(out, "kelvaro_postgresql.sql"), sql_file("postgresql", tables, views))
    write_file(os.path.join(out, "masterdatabase.xml"), master_xml(tables, views, generated))
    write_file(os.path.join(out, "schema", "kvschema_catalog.cpp"), catalog_cpp(tables, views, registers))
    write_file(os.path.join(out, "tables", "kelvarodminterfaces.h"), interfaces_h(rels))
    write_file(os.path.join(out, "tables", "kelvarodm.h"), classes_h(rels, registers))
    write_file(os.path.join(out, "tables", "kelvarodm.cpp"), classes_cpp(rels, tables, views, registers))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
