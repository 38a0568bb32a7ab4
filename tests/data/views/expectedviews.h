/*
 * Holds the expected answers as compile-time constants, with no code to run. Each view has two
 * arrays in detail: one row per column, sorted by name without regard to case, and the names of
 * its default columns in their own order. kViews joins each pair to the view's table name, join
 * type and key, and a test is meant to walk it from there. A view added to the schema needs both
 * arrays and a row in kViews; a name in a default list has to exist in the column array beside it,
 * which the compiler does not check.
 */
#pragma once

// What every client view must answer, column by column: name, field type and
// size, then flag, caption, hint, renderer, sort column (empty: the column
// itself), width and second width; and the default column set by name. Kept
// apart from the schema source on purpose: the tests compare the generated
// classes with this table.

#include <framework/orvdmframework.h>

#include <span>

namespace viewtest {

// One row of a view's column table. The rows are filled by position, so the order of these fields
// is part of every array below: swapping two text fields or the two widths would still compile and
// only change what is expected.
struct ExpectedColumn {
    // Written in the column's own case: most names are upper case, but UserChar1, UserMemo and
    // RequiredCount are not.
    const char *name;
    // The exact field type, not just its family: IMPORTANCE is ftSmallint and ISSUETYPE ftWord,
    // while the ids are ftInteger.
    kv::data::TFieldType type;
    // The length for wide strings, 2 for booleans and 0 for the other types. A wide string with 0,
    // such as NOTES, has no length given.
    int size;
    // What FieldFlag answers. Every column in a default list below has it set, but not the
    // reverse: many flagged columns are in no default list.
    bool flag;
    // A column without a caption of its own answers its name, as BUGS_ID does. Captions need not
    // be unique: VIEWCURINQ has two columns called "Product", so a column cannot be looked up by
    // caption.
    const char *caption;
    // Empty when the column has no hint; unlike the caption, it does not fall back to the name.
    const char *hint;
    // The renderer's name. "string" and "String" both occur and are different texts, so the case
    // has to be kept when a row is copied or edited.
    const char *render;
    // Set only for ESCDESC, in three of the views, where it names IMPORTANCE. An empty text stands
    // for the column's own name, so a test has to put in the name before it compares with
    // FieldSortField, which never answers empty for such a column.
    const char *sortField;
    // 100 for columns without a width of their own.
    int width;
    // Follows the first width unless the schema gives another. Most rows therefore repeat the
    // number, and a row such as 70, 100 records a second width that was set separately.
    int width2;
};

// Ties one view's names to its two arrays. The spans own nothing; they may be copied freely
// because the arrays they point to are inline constants that live as long as the program.
struct ExpectedView {
    // The view's name in the database, in upper case.
    const char *table;
    // The name under which the join type is registered. It differs from the table name in case at
    // most, as in ViewBugs for VIEWBUGS; the registered spelling is what a list of join types
    // gives back.
    const char *joinType;
    // The column that KeyFieldName should answer. It is also one of the rows in columns.
    const char *key;
    // Takes its length from the array, so adding a row needs no count to be changed.
    std::span<const ExpectedColumn> columns;
    // Names instead of indexes, so a new row in columns does not shift them. The classes answer
    // indexes through DefaultFieldIndex, so each name has to be looked up in columns before the
    // two can be compared.
    std::span<const char *const> defaults;
};

namespace detail {
using enum kv::data::TFieldType;
// ESCDESC holds the priority's text but sorts by IMPORTANCE, so priorities come in order of rank
// and not of the alphabet; IMPORTANCE therefore has to stay among the rows although it is not
// flagged. ISSUETYPE is a number drawn by BugTypeFlag and the only row here with two different
// widths, 40 and 22. Captions and hints are expected letter for letter, down to the two spaces in
// "Fixed  Date".
inline constexpr ExpectedColumn kVIEWBUGS[] = {
    {"BUGNAME", ftWideString, 25, true, "ID #", "Known Issue Identifier", "String", "", 55, 55},
    {"BUGS_ID", ftInteger, 0, false, "BUGS_ID", "", "string", "", 100, 100},
    {"CATEGORY_ID", ftInteger, 0, false, "CATEGORY_ID", "", "string", "", 100, 100},
    {"CATNAME", ftWideString, 30, true, "Category", "", "String", "", 100, 100},
    {"DESCR", ftWideString, 80, true, "Description", "", "LongString", "", 200, 200},
    {"EFFORT", ftFloat, 0, true, "EFFORT", "", "string", "", 100, 100},
    {"ESCDESC", ftWideString, 20, true, "Priority", "priority description", "String", "IMPORTANCE", 75, 75},
    {"ESTCOMP", ftDateTime, 0, true, "Est. Comp.", "Estimated Completion Date", "Date", "", 75, 75},
    {"FIXEDBY", ftWideString, 8, true, "Fixed By", "Operator who Fixed this Known Issue", "String", "", 100, 100},
    {"FIXEDDATE", ftDateTime, 0, true, "Fixed  Date", "", "Date", "", 75, 75},
    {"FIXEDVERSION", ftWideString, 30, true, "Fixed Version", "Version indentifier this Known Issue was completed.", "String", "", 100, 100},
    {"HIGHBACK", ftInteger, 0, false, "HIGHBACK", "", "string", "", 100, 100},
    {"HIGHTEXT", ftInteger, 0, false, "HIGHTEXT", "", "string", "", 100, 100},
    {"IMPORTANCE", ftSmallint, 0, false, "IMPORTANCE", "", "string", "", 100, 100},
    {"ISSUENOTE", ftWideString, 0, false, "ISSUENOTE", "", "string", "", 100, 100},
    {"ISSUETYPE", ftWord, 0, true, "Type", "Issue Type", "BugTypeFlag", "", 40, 22},
    {"LOGBY", ftWideString, 8, true, "Logged By", "", "String", "", 100, 100},
    {"LOGDATE", ftDateTime, 0, true, "Logged On", "", "Date", "", 100, 100},
    {"LOGVERSION", ftWideString, 30, true, "Logged Version", "", "LongString", "", 100, 100},
    {"NORMALBACK", ftInteger, 0, false, "NORMALBACK", "", "string", "", 100, 100},
    {"NORMALTEXT", ftInteger, 0, false, "NORMALTEXT", "", "string", "", 100, 100},
    {"OWNER", ftWideString, 8, true, "Owner", "", "String", "", 75, 75},
    {"PRICODE", ftInteger, 0, false, "Priority", "", "String", "", 100, 100},
    {"PROD_ID", ftInteger, 0, false, "PROD_ID", "", "string", "", 100, 100},
    {"PRODCODE", ftWideString, 10, true, "PRODCODE", "", "string", "", 100, 100},
    {"PRODDESC", ftWideString, 25, true, "Product", "", "String", "", 100, 100},
    {"PRODNAME", ftWideString, 25, false, "PRODNAME", "", "string", "", 100, 100},
    {"RELEASENOTES", ftWideString, 0, false, "RELEASENOTES", "", "string", "", 100, 100},
    {"RESOLUTION", ftWideString, 0, false, "RESOLUTION", "", "string", "", 100, 100},
    {"STATUS", ftWideString, 10, true, "Status", "", "String", "", 100, 100},
    {"TECHNOTES", ftWideString, 0, true, "TECHNOTES", "", "string", "", 100, 100},
    {"USERFLAG", ftInteger, 0, true, "USERFLAG", "", "string", "", 100, 100},
};
// The order is the order of the default columns and has nothing to do with the rows above:
// ISSUETYPE comes first here but is row 15, counted from 0. So place 0 of the default set should
// answer the field index of ISSUETYPE.
inline constexpr const char *kDefaultsVIEWBUGS[] = {"ISSUETYPE", "BUGNAME", "ESCDESC", "DESCR", "STATUS", "OWNER", "ESTCOMP", "FIXEDDATE", "FIXEDBY", "FIXEDVERSION", "LOGDATE", "LOGBY", "LOGVERSION"};

// Much of this view overlaps with the two other large inquiry views, but rows cannot be copied
// between them. Here NORMALBACK and NORMALTEXT are flagged while HIGHBACK and HIGHTEXT are not,
// and DDATE has a caption without being flagged; in VIEWCURINQ the first two are unflagged and
// DDATE is flagged. CATEGORY and CATNAME are separate columns with lengths 25 and 30, and the
// UserChar columns keep their mixed case, which does not affect their place in the order.
inline constexpr ExpectedColumn kVIEWINQUIRY[] = {
    {"BILLABLE", ftBoolean, 2, true, "Billable", "", "BooleanCheck", "", 100, 100},
    {"CATEGORY", ftWideString, 25, true, "Category", "", "String", "", 30, 30},
    {"CATEGORY_ID", ftInteger, 0, false, "CATEGORY_ID", "", "string", "", 100, 100},
    {"CATNAME", ftWideString, 30, true, "Category Name", "", "String", "", 100, 100},
    {"CONADDR1", ftWideString, 40, true, "Address 1", "", "String", "", 100, 100},
    {"CONADDR2", ftWideString, 40, true, "Address 2", "", "String", "", 100, 100},
    {"CONCITY", ftWideString, 20, true, "City", "", "String", "", 100, 100},
    {"CONCOM", ftWideString, 30, true, "Company", "", "String", "", 20, 20},
    {"CONCOUNTRY", ftWideString, 30, true, "CONCOUNTRY", "", "string", "", 100, 100},
    {"CONEMAIL", ftWideString, 75, true, "Email", "", "String", "", 100, 100},
    {"CONFAX", ftWideString, 30, true, "Fax", "Contact Fax", "String", "", 100, 100},
    {"CONID", ftWideString, 42, false, "CONID", "", "string", "", 100, 100},
    {"CONNAME", ftWideString, 50, true, "Name", "", "String", "", 100, 100},
    {"CONPHONE", ftWideString, 30, true, "Phone", "", "String", "", 100, 100},
    {"CONPIDSID", ftWideString, 38, false, "CONPIDSID", "", "string", "", 100, 100},
    {"CONSTATE", ftWideString, 4, true, "State", "", "String", "", 100, 100},
    {"CONUSRFLD1", ftWideString, 30, true, "SN#", "", "String", "", 25, 25},
    {"CONUSRFLD2", ftWideString, 30, true, "Market", "", "String", "", 10, 10},
    {"CONZIP", ftWideString, 14, true, "Zip", "", "String", "", 100, 100},
    {"CREATION_DATE", ftDateTime, 0, true, "CREATION_DATE", "", "string", "", 100, 100},
    {"DATADIR", ftWideString, 128, false, "DATADIR", "", "string", "", 100, 100},
    {"DDATE", ftDateTime, 0, false, "Due Date", "", "String", "", 100, 100},
    {"DEPTNAME", ftWideString, 30, true, "Department", "", "String", "", 100, 100},
    {"DEPTS_ID", ftInteger, 0, false, "DEPTS_ID", "", "string", "", 100, 100},
    {"DESCR", ftWideString, 50, true, "Description", "", "String", "", 100, 100},
    {"ESCDATE", ftDateTime, 0, true, "Escalates On", "", "Date", "", 100, 100},
    {"ESCDESC", ftWideString, 20, true, "ESCDESC", "", "string", "IMPORTANCE", 100, 100},
    {"ESCOPER", ftWideString, 8, true, "ESCOPER", "", "string", "", 100, 100},
    {"ESCPRI", ftInteger, 0, true, "ESCPRI", "", "string", "", 100, 100},
    {"EXTENSION", ftWideString, 12, true, "EXTENSION", "", "string", "", 100, 100},
    {"FINISHED", ftBoolean, 2, false, "Finished", "", "string", "", 100, 100},
    {"HIGHBACK", ftInteger, 0, false, "HIGHBACK", "", "string", "", 100, 100},
    {"HIGHTEXT", ftInteger, 0, false, "HIGHTEXT", "", "string", "", 100, 100},
    {"IMPORTANCE", ftSmallint, 0, false, "IMPORTANCE", "", "string", "", 100, 100},
    {"INQNO", ftWideString, 10, true, "INQNO", "", "string", "", 20, 20},
    {"INQUIRY_ID", ftInteger, 0, true, "INQUIRY_ID", "", "string", "", 100, 100},
    {"LDATE", ftDateTime, 0, true, "Last Date", "", "string", "", 100, 100},
    {"LINE", ftWideString, 5, true, "LINE", "", "string", "", 100, 100},
    {"LOPER", ftWideString, 8, true, "Last OPER", "", "string", "", 100, 100},
    {"NOPER", ftWideString, 8, true, "NOPER", "", "string", "", 100, 100},
    {"NORMALBACK", ftInteger, 0, true, "NORMALBACK", "", "string", "", 100, 100},
    {"NORMALTEXT", ftInteger, 0, true, "NORMALTEXT", "", "string", "", 100, 100},
    {"NOTES", ftWideString, 0, true, "NOTES", "", "string", "", 100, 100},
    {"OPENID", ftWideString, 24, true, "OPENID", "", "string", "", 100, 100},
    {"ORIGPROB", ftWideString, 0, false, "Original Notes", "", "string", "", 100, 100},
    {"PREVENT", ftWideString, 50, true, "Prevent", "", "string", "", 100, 100},
    {"PREVNOTES", ftWideString, 0, true, "Prevention Notes", "", "string", "", 100, 100},
    {"PRODDESC", ftWideString, 25, true, "Product DESC", "", "string", "", 100, 100},
    {"PRODUCT", ftWideString, 25, true, "Product", "", "string", "", 100, 100},
    {"SDATE", ftDateTime, 0, true, "Start Date", "", "string", "", 100, 100},
    {"SOPER", ftWideString, 8, true, "SOPER", "", "string", "", 100, 100},
    {"STATE", ftWideString, 1, true, "Who, When, What", "", "string", "", 100, 100},
    {"STATUS", ftWideString, 30, true, "Status", "", "string", "", 100, 100},
    {"SYSFLAG", ftInteger, 0, true, "SYSFLAG", "", "string", "", 100, 100},
    {"UserChar1", ftWideString, 30, true, "UserChar1", "", "string", "", 100, 100},
    {"UserChar2", ftWideString, 30, true, "UserChar2", "", "string", "", 100, 100},
    {"UserChar3", ftWideString, 30, true, "UserChar3", "", "string", "", 100, 100},
    {"UserChar4", ftWideString, 30, true, "UserChar4", "", "string", "", 100, 100},
    {"UserChar5", ftWideString, 30, true, "UserChar5", "", "string", "", 100, 100},
    {"UserChar6", ftWideString, 30, true, "UserChar6", "", "string", "", 100, 100},
    {"USERFLAG", ftInteger, 0, true, "User Flags", "", "string", "", 10, 10},
    {"UserMemo", ftWideString, 0, true, "UserMemo", "", "string", "", 100, 100},
    {"USERS_ID", ftInteger, 0, true, "Users ID", "", "string", "", 100, 100},
};
// CONUSRFLD1 and CONUSRFLD2 are ordinary contact fields whose captions belong to the view: "SN#"
// and "Market" here, "Serial #" and "CM" in VIEWCURINQ, "User 1" and "User 2" in VIEWHISINQ. A
// test that found them by caption would fit one view only.
inline constexpr const char *kDefaultsVIEWINQUIRY[] = {"INQNO", "CONCOM", "STATE", "STATUS", "USERFLAG", "CONUSRFLD1", "CONUSRFLD2"};

// Several columns hold a code or a date that a renderer of its own turns into something to show:
// SYSFLAG uses InquirySysFlag, USERFLAG uses UserFlag, STATE uses InquiryWhen, DDATE uses DueDate
// and SDATE uses DateDetails. With plain "String" the raw value would be expected to appear
// instead. As in VIEWBUGS, ESCDESC sorts by IMPORTANCE, which is present but unflagged. OPERID,
// PRODNOTES, USERLOCKEDOPERID and WHENSCHED occur in this view alone.
inline constexpr ExpectedColumn kVIEWCURINQ[] = {
    {"BILLABLE", ftBoolean, 2, true, "Billable", "Is this Inquiry Billable?", "BooleanCheck", "", 25, 25},
    {"CATEGORY_ID", ftInteger, 0, false, "CATEGORY_ID", "", "string", "", 100, 100},
    {"CATNAME", ftWideString, 30, true, "Category", "", "string", "", 55, 55},
    {"CONADDR1", ftWideString, 40, true, "Address", "Contact Address Line 1", "LongString", "", 200, 200},
    {"CONADDR2", ftWideString, 40, true, "Address 2", "Contact Address (Line 2)", "LongString", "", 100, 100},
    {"CONCITY", ftWideString, 20, true, "City", "Contact City", "LongString", "", 100, 100},
    {"CONCOM", ftWideString, 30, true, "Company", "Contact Company", "LongString", "", 125, 125},
    {"CONEMAIL", ftWideString, 75, true, "EMail Address", "Contact EMail Address", "LongString", "", 100, 100},
    {"CONFAX", ftWideString, 30, true, "Fax Number", "Contact Fax phone numer", "LongString", "", 100, 100},
    {"CONID", ftWideString, 42, false, "CONID", "", "string", "", 100, 100},
    {"CONNAME", ftWideString, 50, true, "Contact", "Contact Name", "LongString", "", 100, 100},
    {"CONPHONE", ftWideString, 30, true, "Phone Number", "Contact Phone Number", "LongString", "", 100, 100},
    {"CONPIDSID", ftWideString, 38, false, "CONPIDSID", "", "string", "", 100, 100},
    {"CONSTATE", ftWideString, 4, true, "State", "Contact State", "String", "", 30, 30},
    {"CONUSRFLD1", ftWideString, 30, true, "Serial #", "Contact User Field 1", "LongString", "", 50, 50},
    {"CONUSRFLD2", ftWideString, 30, true, "CM", "Contact User Field 2", "LongString", "", 35, 35},
    {"CONZIP", ftWideString, 14, true, "Zip Code", "Contact Zip Code", "String", "", 75, 75},
    {"CREATION_DATE", ftDateTime, 0, true, "Created On", "", "Date", "", 100, 100},
    {"DATADIR", ftWideString, 128, false, "DATADIR", "", "string", "", 100, 100},
    {"DDATE", ftDateTime, 0, true, "Due Date", "Date the Inquiry is due", "DueDate", "", 100, 100},
    {"DEPTNAME", ftWideString, 30, true, "Department", "Name of the Department this inquiry is assigned to", "LongString", "", 100, 100},
    {"DEPTS_ID", ftInteger, 0, false, "DEPTS_ID", "", "string", "", 100, 100},
    {"DESCR", ftWideString, 50, true, "Description", "Short Description of the Inquiry", "LongString", "", 175, 175},
    {"ESCDATE", ftDateTime, 0, true, "Escalation Date", "The date and time this Inquiry will escalate", "DateTime", "", 100, 100},
    {"ESCDESC", ftWideString, 20, true, "Priority", "", "LongString", "IMPORTANCE", 45, 45},
    {"ESCOPER", ftWideString, 8, false, "ESCOPER", "", "string", "", 100, 100},
    {"ESCPRI", ftInteger, 0, false, "ESCPRI", "", "string", "", 100, 100},
    {"FINISHED", ftBoolean, 2, false, "FINISHED", "", "string", "", 100, 100},
    {"HIGHBACK", ftInteger, 0, false, "HIGHBACK", "", "string", "", 100, 100},
    {"HIGHTEXT", ftInteger, 0, false, "HIGHTEXT", "", "string", "", 100, 100},
    {"IMPORTANCE", ftSmallint, 0, false, "IMPORTANCE", "", "string", "", 100, 100},
    {"INQNO", ftWideString, 10, true, "Inquiry #", "Inquiry Number", "String", "", 55, 55},
    {"INQUIRY_ID", ftInteger, 0, true, "INQUIRY_ID", "", "string", "", 100, 100},
    {"LDATE", ftDateTime, 0, true, "Last Modified", "", "Date", "", 100, 100},
    {"LINE", ftWideString, 5, true, "Line", "", "String", "", 100, 100},
    {"LOPER", ftWideString, 8, true, "Last Modified By", "", "String", "", 100, 100},
    {"NOPER", ftWideString, 8, true, "Owner", "Operator Id of whom this Inquiry is assigned.", "LongString", "", 55, 55},
    {"NORMALBACK", ftInteger, 0, false, "NORMALBACK", "", "string", "", 100, 100},
    {"NORMALTEXT", ftInteger, 0, false, "NORMALTEXT", "", "string", "", 100, 100},
    {"NOTES", ftWideString, 0, false, "NOTES", "", "string", "", 100, 100},
    {"OPENID", ftWideString, 24, true, "Opened By", "Who has Inquiry Opened", "LongString", "", 100, 100},
    {"OPERID", ftWideString, 8, false, "OPERID", "", "string", "", 100, 100},
    {"ORIGPROB", ftWideString, 0, false, "ORIGPROB", "", "string", "", 100, 100},
    {"PREVENT", ftWideString, 50, true, "Prevention Notes", "", "String", "", 100, 100},
    {"PREVNOTES", ftWideString, 0, false, "PREVNOTES", "", "string", "", 100, 100},
    {"PRODCODE", ftWideString, 10, true, "Product", "", "String", "", 100, 100},
    {"PRODDESC", ftWideString, 25, true, "Product", "Product that the Inquiry is assigned too", "LongString", "", 65, 65},
    {"PRODNOTES", ftWideString, 0, false, "PRODNOTES", "", "string", "", 100, 100},
    {"SDATE", ftDateTime, 0, true, "Start Date", "Date the Inquiry was Started/Re-Opened", "DateDetails", "", 60, 60},
    {"SOPER", ftWideString, 8, true, "Created By", "", "String", "", 100, 100},
    {"STATE", ftWideString, 1, true, "Who, What, When", "", "InquiryWhen", "", 30, 30},
    {"STATUS", ftWideString, 30, true, "Status", "", "String", "", 65, 65},
    {"SYSFLAG", ftInteger, 0, true, "Alert", "", "InquirySysFlag", "", 35, 35},
    {"USERFLAG", ftInteger, 0, true, "Flag", "Flag", "UserFlag", "", 40, 40},
    {"USERLOCKED", ftInteger, 0, false, "USERLOCKED", "", "string", "", 100, 100},
    {"USERLOCKEDOPERID", ftWideString, 8, true, "USERLOCKEDOPERID", "", "string", "", 100, 100},
    {"USERS_ID", ftInteger, 0, false, "USERS_ID", "", "string", "", 100, 100},
    {"WHENSCHED", ftDateTime, 0, true, "Scheduled For", "", "DateTime", "", 100, 100},
};
// The longest default list, with fifteen columns. Their first widths add up to 990, from 30 for
// STATE to 175 for DESCR, so widening one column changes the width of the whole default set.
inline constexpr const char *kDefaultsVIEWCURINQ[] = {"SYSFLAG", "INQNO", "SDATE", "NOPER", "ESCDESC", "STATE", "CONCOM", "CONNAME", "DESCR", "CONUSRFLD1", "STATUS", "CATNAME", "PRODDESC", "CONUSRFLD2", "USERFLAG"};

// Differs from VIEWCURINQ in ways that are easy to miss. ESCDESC has no sort column here, so it is
// expected to sort by its own text even though IMPORTANCE is present and flagged. BILLABLE uses
// "String" instead of BooleanCheck, and STATE and OPENID are not flagged. The dates are told apart
// by caption: CREATION_DATE is "Original Start Date", SDATE is "Start Date" and LDATE is "Finished
// On". There is no SYSFLAG row.
inline constexpr ExpectedColumn kVIEWHISINQ[] = {
    {"BILLABLE", ftBoolean, 2, true, "Billable", "", "String", "", 100, 100},
    {"CATEGORY_ID", ftInteger, 0, false, "CATEGORY_ID", "", "string", "", 100, 100},
    {"CATNAME", ftWideString, 30, true, "Category", "", "String", "", 100, 100},
    {"CONADDR1", ftWideString, 40, true, "Address 1", "", "String", "", 100, 100},
    {"CONADDR2", ftWideString, 40, true, "Address 2", "", "String", "", 100, 100},
    {"CONCITY", ftWideString, 20, true, "City", "", "String", "", 100, 100},
    {"CONCOM", ftWideString, 30, true, "Company", "", "LongString", "", 150, 150},
    {"CONEMAIL", ftWideString, 75, true, "Email", "", "String", "", 100, 100},
    {"CONFAX", ftWideString, 30, true, "Fax", "", "string", "", 100, 100},
    {"CONID", ftWideString, 42, false, "CONID", "", "string", "", 100, 100},
    {"CONNAME", ftWideString, 50, true, "Contact", "", "LongString", "", 125, 125},
    {"CONPHONE", ftWideString, 30, true, "Phone", "", "String", "", 100, 100},
    {"CONPIDSID", ftWideString, 38, false, "CONPIDSID", "", "string", "", 100, 100},
    {"CONSTATE", ftWideString, 4, true, "State", "", "String", "", 100, 100},
    {"CONUSRFLD1", ftWideString, 30, true, "User 1", "", "String", "", 100, 100},
    {"CONUSRFLD2", ftWideString, 30, true, "User 2", "", "String", "", 100, 100},
    {"CONZIP", ftWideString, 14, true, "Zip", "", "String", "", 100, 100},
    {"CREATION_DATE", ftDateTime, 0, true, "Original Start Date", "", "Date", "", 100, 100},
    {"DATADIR", ftWideString, 128, false, "DATADIR", "", "string", "", 100, 100},
    {"DDATE", ftDateTime, 0, true, "DDATE", "", "string", "", 100, 100},
    {"DEPTNAME", ftWideString, 30, true, "Department", "", "String", "", 100, 100},
    {"DEPTS_ID", ftInteger, 0, false, "DEPTS_ID", "", "string", "", 100, 100},
    {"DESCR", ftWideString, 50, true, "Description", "", "LongString", "", 175, 175},
    {"ESCDATE", ftDateTime, 0, true, "ESCDATE", "", "string", "", 100, 100},
    {"ESCDESC", ftWideString, 20, true, "ESCDESC", "", "string", "", 100, 100},
    {"ESCOPER", ftWideString, 8, true, "ESCOPER", "", "string", "", 100, 100},
    {"ESCPRI", ftInteger, 0, true, "ESCPRI", "", "string", "", 100, 100},
    {"FINISHED", ftBoolean, 2, false, "FINISHED", "", "string", "", 100, 100},
    {"HIGHBACK", ftInteger, 0, false, "HIGHBACK", "", "string", "", 100, 100},
    {"HIGHTEXT", ftInteger, 0, false, "HIGHTEXT", "", "string", "", 100, 100},
    {"IMPORTANCE", ftSmallint, 0, true, "IMPORTANCE", "", "string", "", 100, 100},
    {"INQNO", ftWideString, 10, true, "Inquiry", "", "String", "", 50, 50},
    {"INQUIRY_ID", ftInteger, 0, true, "INQUIRY_ID", "", "string", "", 100, 100},
    {"LDATE", ftDateTime, 0, true, "Finished On", "", "Date", "", 100, 100},
    {"LINE", ftWideString, 5, true, "Line", "", "string", "", 100, 100},
    {"LOPER", ftWideString, 8, true, "LOPER", "", "LongString", "", 75, 75},
    {"NOPER", ftWideString, 8, true, "Assigned To", "", "String", "", 100, 100},
    {"NORMALBACK", ftInteger, 0, false, "NORMALBACK", "", "string", "", 100, 100},
    {"NORMALTEXT", ftInteger, 0, false, "NORMALTEXT", "", "string", "", 100, 100},
    {"NOTES", ftWideString, 0, true, "NOTES", "", "string", "", 100, 100},
    {"OPENID", ftWideString, 24, false, "OPENID", "", "string", "", 100, 100},
    {"ORIGPROB", ftWideString, 0, true, "ORIGPROB", "", "string", "", 100, 100},
    {"PREVENT", ftWideString, 50, true, "PREVENT", "", "string", "", 100, 100},
    {"PREVNOTES", ftWideString, 0, true, "PREVNOTES", "", "string", "", 100, 100},
    {"PRODCODE", ftWideString, 10, true, "Product Code", "", "string", "", 100, 100},
    {"PRODDESC", ftWideString, 25, true, "Product", "", "String", "", 100, 100},
    {"PRODUCT", ftWideString, 25, true, "PRODUCT", "", "string", "", 100, 100},
    {"SDATE", ftDateTime, 0, true, "Start Date", "", "Date", "", 62, 62},
    {"SOPER", ftWideString, 8, true, "Created By", "", "DateTime", "", 100, 100},
    {"STATE", ftWideString, 1, false, "STATE", "", "string", "", 100, 100},
    {"STATUS", ftWideString, 30, true, "Status", "", "string", "", 100, 100},
    {"USERFLAG", ftInteger, 0, true, "USERFLAG", "", "string", "", 100, 100},
    {"USERS_ID", ftInteger, 0, false, "USERS_ID", "", "string", "", 100, 100},
};
// Both start dates are in the set, the original one first, and LDATE closes it. STATE, a default
// column in the two other large inquiry views, has to stay out here because it is not flagged.
inline constexpr const char *kDefaultsVIEWHISINQ[] = {"INQNO", "CREATION_DATE", "SDATE", "NOPER", "CONCOM", "CONNAME", "DESCR", "CATNAME", "PRODDESC", "STATUS", "CONUSRFLD1", "CONUSRFLD2", "LDATE"};

// The captioned rows give their two widths separately: 70, 80 or 200 first and 100 second. Copying
// the first width into the second, as most other views do, would be wrong here. FORMDESCRIPTION is
// a wide string without a length and still has a caption and a place in the default set, so a size
// of 0 does not mean that a column is kept from view.
inline constexpr ExpectedColumn kVIEWINTAKEFORMS[] = {
    {"CATEGORY_ID", ftInteger, 0, false, "CATEGORY_ID", "", "string", "", 100, 100},
    {"CATNAME", ftWideString, 30, true, "Category", "", "String", "", 70, 100},
    {"CREATION_DATE", ftDateTime, 0, true, "Created On", "", "String", "", 70, 100},
    {"CREATION_USER", ftWideString, 12, true, "Created By", "", "String", "", 70, 100},
    {"FORMACTIVE", ftBoolean, 2, false, "FORMACTIVE", "", "string", "", 100, 100},
    {"FORMDESCRIPTION", ftWideString, 0, true, "Description", "", "String", "", 200, 100},
    {"FORMNAME", ftWideString, 20, true, "Name", "", "String", "", 70, 100},
    {"INTAKEFORM_ID", ftInteger, 0, true, "INTAKEFORM_ID", "", "string", "", 100, 100},
    {"MODIFIED_DATE", ftDateTime, 0, true, "Last Modified", "", "DateTime", "", 80, 100},
    {"MODIFIED_USER", ftWideString, 12, true, "Modified By", "", "String", "", 70, 100},
    {"PROD_ID", ftInteger, 0, false, "PROD_ID", "", "string", "", 100, 100},
    {"PRODDESC", ftWideString, 25, true, "Product", "", "String", "", 70, 100},
};
// The first widths add up to 70 + 200 + 70 + 70 = 410, the second ones to 400. The created and
// modified columns are flagged and captioned but not part of the default set.
inline constexpr const char *kDefaultsVIEWINTAKEFORMS[] = {"FORMNAME", "FORMDESCRIPTION", "CATNAME", "PRODDESC"};

// Each row of this view carries the ids of an inquiry and of an intake form beside its own
// INQUIRYINTAKEFORMS_ID, which is the key and the only one of these three that is flagged.
// RequiredCount is a number shown under the caption "Alert" by the InquiryRequired renderer, and
// its name is in mixed case. FORMDESCRIPTION is the only row whose widths differ, 150 and 100.
inline constexpr ExpectedColumn kVIEWINQUIRYINTAKEFORMS[] = {
    {"ADDED_DATE", ftDateTime, 0, true, "Created On", "", "Date", "", 98, 98},
    {"ADDED_USER", ftWideString, 12, true, "Created By", "", "String", "", 70, 70},
    {"CATEGORY_ID", ftInteger, 0, false, "CATEGORY_ID", "", "string", "", 100, 100},
    {"CATNAME", ftWideString, 30, true, "Category", "", "String", "", 70, 70},
    {"FORMDESCRIPTION", ftWideString, 0, true, "Description", "", "String", "", 150, 100},
    {"FORMNAME", ftWideString, 20, true, "Name", "", "String", "", 138, 138},
    {"INQUIRY_ID", ftInteger, 0, false, "INQUIRY_ID", "", "string", "", 100, 100},
    {"INQUIRYINTAKEFORMS_ID", ftInteger, 0, true, "INQUIRYINTAKEFORMS_ID", "", "string", "", 100, 100},
    {"INTAKEFORM_ID", ftInteger, 0, false, "INTAKEFORM_ID", "", "string", "", 100, 100},
    {"MODIFIED_DATE", ftDateTime, 0, true, "Modified On", "", "Date", "", 94, 94},
    {"MODIFIED_USER", ftWideString, 12, true, "Modified By", "", "String", "", 80, 80},
    {"PROD_ID", ftInteger, 0, false, "PROD_ID", "", "string", "", 100, 100},
    {"PRODDESC", ftWideString, 25, true, "Product", "", "String", "", 80, 80},
    {"RequiredCount", ftInteger, 0, true, "Alert", "", "InquiryRequired", "", 37, 37},
};
// RequiredCount leads although it is the last row above. ADDED_USER is in the set while
// MODIFIED_USER, flagged as well, is not. The widths add up to 37 + 138 + 98 + 70 + 94 + 70 + 80 =
// 587.
inline constexpr const char *kDefaultsVIEWINQUIRYINTAKEFORMS[] = {"RequiredCount", "FORMNAME", "ADDED_DATE", "ADDED_USER", "MODIFIED_DATE", "CATNAME", "PRODDESC"};

// CONID has length 36 here but 42 in the inquiry views, so the same name does not promise the same
// size. The two booleans are drawn differently: ATTACHMENTS by EMailAttachments, PROCESSED by
// plain "String". EMAILMESSAGE has a length of 255 and is not flagged. USERLOCKED and USERLOCKEDID
// are two columns, a number without a caption and a text captioned "Opened By"; only the text is a
// default column.
inline constexpr ExpectedColumn kVIEWEMAILINBOX[] = {
    {"ATTACHMENTS", ftBoolean, 2, true, "Attachments", "Does email message contain attachments?", "EMailAttachments", "", 75, 75},
    {"CONCOM", ftWideString, 30, true, "Company", "Contact Company this email message is from", "LongString", "", 150, 150},
    {"CONID", ftWideString, 36, false, "CONID", "", "string", "", 100, 100},
    {"CONNAME", ftWideString, 50, true, "Contact Name", "Contact name EMail message is from", "LongString", "", 150, 150},
    {"DATEPROCESSED", ftDateTime, 0, true, "Date Processed", "Date the EMail message was processed", "DateTime", "", 100, 100},
    {"DATERECEIVED", ftDateTime, 0, true, "Received", "Date/Time the EMail message was recieved", "DateTime", "", 100, 100},
    {"EMAILFROM", ftWideString, 50, true, "From", "EMail address of Sender", "LongString", "", 150, 150},
    {"EMAILINBOX_ID", ftInteger, 0, true, "EMAILINBOX_ID", "", "string", "", 100, 100},
    {"EMAILMESSAGE", ftWideString, 255, false, "EMAILMESSAGE", "", "string", "", 100, 100},
    {"EMAILTO", ftWideString, 50, true, "To", "", "LongString", "", 150, 150},
    {"FLAG", ftInteger, 0, true, "FLAG", "", "string", "", 100, 100},
    {"PROCESSED", ftBoolean, 2, true, "Processed", "Has the EMail message been processed", "String", "", 75, 75},
    {"SUBJECT", ftWideString, 50, true, "Subject", "EMail Subject", "LongString", "", 200, 200},
    {"USERLOCKED", ftInteger, 0, true, "USERLOCKED", "", "string", "", 100, 100},
    {"USERLOCKEDID", ftWideString, 8, true, "Opened By", "User who currently has EMail message open", "String", "", 100, 100},
};
// Ten of the flagged columns, starting with the date received. EMAILINBOX_ID, FLAG and USERLOCKED
// are flagged too, but they only have their names as captions and stay out of the set.
inline constexpr const char *kDefaultsVIEWEMAILINBOX[] = {"DATERECEIVED", "EMAILTO", "EMAILFROM", "SUBJECT", "ATTACHMENTS", "USERLOCKEDID", "CONNAME", "CONCOM", "PROCESSED", "DATEPROCESSED"};

// Close to VIEWCONFIGREPORTS, with the same key, but the rows are not interchangeable.
// REPORT_SUPERVISOR is unflagged here and flagged there; REPORT_ORDER is flagged here without a
// caption, and there it is captioned "Order" but unflagged. REPORT_PARAMS exists only in this
// view. REPORT_DESC and REPORT_FIXED have first widths of 150 and 50 against a second width of
// 100.
inline constexpr ExpectedColumn kVIEWREPORTS[] = {
    {"REPORT_DESC", ftWideString, 50, true, "Description", "", "String", "", 150, 100},
    {"REPORT_FILENAME", ftWideString, 150, true, "Filename", "", "String", "", 100, 100},
    {"REPORT_FIXED", ftBoolean, 2, true, "Fixed", "", "String", "", 50, 100},
    {"REPORT_ID", ftInteger, 0, false, "REPORT_ID", "", "string", "", 100, 100},
    {"REPORT_ORDER", ftInteger, 0, true, "REPORT_ORDER", "", "string", "", 100, 100},
    {"REPORT_PARAMS", ftWideString, 0, false, "REPORT_PARAMS", "", "string", "", 100, 100},
    {"REPORT_SUPERVISOR", ftBoolean, 2, false, "REPORT_SUPERVISOR", "", "string", "", 100, 100},
    {"REPORT_TITLE", ftWideString, 50, true, "Title", "", "String", "", 100, 100},
    {"REPORTTYPE", ftWideString, 1, true, "REPORTTYPE", "", "string", "", 100, 100},
};
// The shortest default list. REPORT_FILENAME and REPORT_FIXED have captions and are flagged, yet
// they are not expected in it.
inline constexpr const char *kDefaultsVIEWREPORTS[] = {"REPORT_TITLE", "REPORT_DESC"};

// Here REPORT_TITLE has a first width of 130, against 100 in VIEWREPORTS, and REPORT_FIXED has 100
// against 50. REPORT_ORDER keeps its caption and widths although it is not flagged, so those
// values have to be checked for unflagged columns too.
inline constexpr ExpectedColumn kVIEWCONFIGREPORTS[] = {
    {"REPORT_DESC", ftWideString, 50, true, "Description", "", "String", "", 150, 100},
    {"REPORT_FILENAME", ftWideString, 150, true, "Filename", "", "String", "", 100, 100},
    {"REPORT_FIXED", ftBoolean, 2, true, "Fixed", "", "String", "", 100, 100},
    {"REPORT_ID", ftInteger, 0, false, "REPORT_ID", "", "string", "", 100, 100},
    {"REPORT_ORDER", ftInteger, 0, false, "Order", "", "String", "", 80, 100},
    {"REPORT_SUPERVISOR", ftBoolean, 2, true, "Supervisor", "", "String", "", 100, 100},
    {"REPORT_TITLE", ftWideString, 50, true, "Title", "", "String", "", 130, 100},
    {"REPORTTYPE", ftWideString, 1, true, "Type", "", "String", "", 70, 100},
};
// All six flagged columns of the view are default columns; only REPORT_ID and REPORT_ORDER, the
// unflagged ones, are left out.
inline constexpr const char *kDefaultsVIEWCONFIGREPORTS[] = {"REPORT_TITLE", "REPORT_DESC", "REPORT_FILENAME", "REPORTTYPE", "REPORT_SUPERVISOR", "REPORT_FIXED"};

// Every column but the key, INQUIRY_ID, is flagged. FINISHED names the renderer
// BooleanCheckRender, which is another text than the BooleanCheck of BILLABLE in other views.
// CATEGORY has length 30 here and 25 in VIEWINQUIRY. The ten USERFLD_TEXT columns have no caption
// of their own and so answer their names; the two-digit numbers keep 10 after 09 in name order.
inline constexpr ExpectedColumn kVIEWFINDINQUIRY[] = {
    {"CATEGORY", ftWideString, 30, true, "Category", "", "String", "", 100, 100},
    {"CONADDR1", ftWideString, 40, true, "Address 1", "", "String", "", 100, 100},
    {"CONADDR2", ftWideString, 40, true, "Address 2", "", "String", "", 100, 100},
    {"CONCITY", ftWideString, 20, true, "City", "", "String", "", 100, 100},
    {"CONCOM", ftWideString, 30, true, "Company", "", "String", "", 100, 100},
    {"CONCOUNTRY", ftWideString, 30, true, "Country", "", "String", "", 100, 100},
    {"CONEMAIL", ftWideString, 75, true, "EMail", "", "String", "", 100, 100},
    {"CONFAX", ftWideString, 30, true, "Fax", "", "String", "", 100, 100},
    {"CONNAME", ftWideString, 50, true, "Contact", "", "String", "", 100, 100},
    {"CONPHONE", ftWideString, 30, true, "Phone", "", "String", "", 100, 100},
    {"CONSTATE", ftWideString, 4, true, "State", "", "String", "", 100, 100},
    {"CONUSRFLD1", ftWideString, 30, true, "User 1", "", "String", "", 100, 100},
    {"CONUSRFLD2", ftWideString, 30, true, "User 2", "", "String", "", 100, 100},
    {"CONZIP", ftWideString, 14, true, "Zip", "", "String", "", 100, 100},
    {"CREATION_DATE", ftDateTime, 0, true, "Created On", "", "Date", "", 100, 100},
    {"DDATE", ftDateTime, 0, true, "Due Date", "", "Date", "", 100, 100},
    {"DESCR", ftWideString, 50, true, "Description", "", "String", "", 100, 100},
    {"FINISHED", ftBoolean, 2, true, "Closed", "", "BooleanCheckRender", "", 100, 100},
    {"INQNO", ftWideString, 10, true, "Inquiry Number", "", "String", "", 100, 100},
    {"INQUIRY_ID", ftInteger, 0, false, "INQUIRY_ID", "", "string", "", 100, 100},
    {"LDATE", ftDateTime, 0, true, "Finished On", "", "Date", "", 100, 100},
    {"LOPER", ftWideString, 8, true, "Finished By", "", "String", "", 100, 100},
    {"NOPER", ftWideString, 8, true, "User", "", "String", "", 100, 100},
    {"PRODUCT", ftWideString, 25, true, "Product", "", "String", "", 100, 100},
    {"SDATE", ftDateTime, 0, true, "Started On", "", "Date", "", 100, 100},
    {"SOPER", ftWideString, 8, true, "Started By", "", "String", "", 100, 100},
    {"USERFLD_TEXT01", ftWideString, 30, true, "USERFLD_TEXT01", "", "string", "", 100, 100},
    {"USERFLD_TEXT02", ftWideString, 30, true, "USERFLD_TEXT02", "", "string", "", 100, 100},
    {"USERFLD_TEXT03", ftWideString, 30, true, "USERFLD_TEXT03", "", "string", "", 100, 100},
    {"USERFLD_TEXT04", ftWideString, 30, true, "USERFLD_TEXT04", "", "string", "", 100, 100},
    {"USERFLD_TEXT05", ftWideString, 30, true, "USERFLD_TEXT05", "", "string", "", 100, 100},
    {"USERFLD_TEXT06", ftWideString, 30, true, "USERFLD_TEXT06", "", "string", "", 100, 100},
    {"USERFLD_TEXT07", ftWideString, 30, true, "USERFLD_TEXT07", "", "string", "", 100, 100},
    {"USERFLD_TEXT08", ftWideString, 30, true, "USERFLD_TEXT08", "", "string", "", 100, 100},
    {"USERFLD_TEXT09", ftWideString, 30, true, "USERFLD_TEXT09", "", "string", "", 100, 100},
    {"USERFLD_TEXT10", ftWideString, 30, true, "USERFLD_TEXT10", "", "string", "", 100, 100},
};
// FINISHED comes first, under the caption "Closed", so open and closed inquiries can be told apart
// in one list. None of the USERFLD_TEXT columns is a default column, although all ten are flagged.
inline constexpr const char *kDefaultsVIEWFINDINQUIRY[] = {"FINISHED", "INQNO", "CONNAME", "CONCOM", "DESCR", "CONPHONE", "NOPER"};

} // namespace detail

// In the order in which the client registers them.
inline constexpr ExpectedView kViews[] = {
    {"VIEWREPORTS", "VIEWREPORTS", "REPORT_ID", detail::kVIEWREPORTS, detail::kDefaultsVIEWREPORTS},
    {"VIEWINTAKEFORMS", "ViewIntakeForms", "INTAKEFORM_ID", detail::kVIEWINTAKEFORMS, detail::kDefaultsVIEWINTAKEFORMS},
    {"VIEWINQUIRYINTAKEFORMS", "ViewInquiryIntakeForms", "INQUIRYINTAKEFORMS_ID", detail::kVIEWINQUIRYINTAKEFORMS, detail::kDefaultsVIEWINQUIRYINTAKEFORMS},
    {"VIEWEMAILINBOX", "VIEWEMAILINBOX", "EMAILINBOX_ID", detail::kVIEWEMAILINBOX, detail::kDefaultsVIEWEMAILINBOX},
    {"VIEWCONFIGREPORTS", "ViewConfigReports", "REPORT_ID", detail::kVIEWCONFIGREPORTS, detail::kDefaultsVIEWCONFIGREPORTS},
    {"VIEWHISINQ", "VIEWHISINQ", "INQUIRY_ID", detail::kVIEWHISINQ, detail::kDefaultsVIEWHISINQ},
    {"VIEWINQUIRY", "VIEWINQUIRY", "INQUIRY_ID", detail::kVIEWINQUIRY, detail::kDefaultsVIEWINQUIRY},
    {"VIEWCURINQ", "VIEWCURINQ", "INQUIRY_ID", detail::kVIEWCURINQ, detail::kDefaultsVIEWCURINQ},
    {"VIEWFINDINQUIRY", "VIEWFINDINQUIRY", "INQUIRY_ID", detail::kVIEWFINDINQUIRY, detail::kDefaultsVIEWFINDINQUIRY},
    {"VIEWBUGS", "ViewBugs", "PRICODE", detail::kVIEWBUGS, detail::kDefaultsVIEWBUGS},
};

} // namespace viewtest
