/*
 * Supplies the column sets the queue grids start from, each written as one tab-separated literal
 * that tabbedLayoutToText turns into layout text. An entry pairs a field name with its caption and
 * display settings, and the field names have to match what the page's statement selects. The
 * functions share no state and build their text anew on each call. Adjacent literals are joined by
 * the language without a separator, so each entry but the last must end in its own tab, or it runs
 * into the next column.
 */
#include "queuelayouts.h"

#include <grid/gridlayout.h>

namespace kv::queues {

using grid::tabbedLayoutToText;

// Two fields here are not plain table columns. DAYS_OPEN is the alias that daysOpenColumn() puts
// in place of the template, and USERLOCKEDOPERID, named inside the STATE entry, is the alias of a
// subselect in the shared column list. Renaming either in the SQL means renaming it here as well.
QString currentQueueFactoryLayout()
{
    // As the resource keeps it: one line, TAB between the layout lines.
    return tabbedLayoutToText(QStringLiteral(
        "BILLABLE=Billable;75;imagebool[-1,23];0;\t"
        "CATNAME=Category;100;String;1;12\t"
        "CONADDR1=Address 1;75;String;0;\t"
        "CONADDR2=Address 2;75;String;0;\t"
        "CONCITY=City;100;String;1;14\t"
        "CONCOM=Company;150;String;1;8\t"
        "CONCOUNTRY=Country;75;String;0;\t"
        "CONEMAIL=E-mail;100;String;1;6\t"
        "CONFAX=Fax Number;75;String;0;\t"
        "CONNAME=Contact;150;String;1;9\t"
        "CONPHONE=Phone;80;String;1;3\t"
        "CONSTATE=State;30;String;1;15\t"
        "CONUSRFLD1=User 1;75;String;1;16\t"
        "CONUSRFLD2=User 2;75;String;1;17\t"
        "CONUSRFLD3=User 3;75;String;0;0\t"
        "CONUSRFLD4=User 4;75;String;0;0\t"
        "CONUSRFLD5=User 5;75;String;0;0\t"
        "CONUSRFLD6=User 6;75;String;0;0\t"
        "CONUSRFLD7=User 7;75;String;0;0\t"
        "CONZIP=Zipcode;75;String;0;0\t"
        "CREATION_DATE=Created On;75;String;0;\t"
        "DAYS_OPEN=Days Open;75;String;1\t"
        "DDATE=Due Date;75;imagedate[20,21,22];0;\t"
        "DEPTNAME=Department;75;String;0;\t"
        "DESCR=Description;175;String;1;10\t"
        "ESCDATE=Escalates On;75;String;0;\t"
        "ESCDESC=Priority;60;String;1;5\t"
        "ESCOPER=Escalates To;75;String;0;\t"
        "INQNO=Inquiry #;60;String;1;1\t"
        "LDATE=Modified On;75;String;0;\t"
        "LINE=Line;75;String;1;19\t"
        "LOPER=Modified By;75;String;0;\t"
        "NOPER=Owner;60;String;1;4\t"
        "OPENID=Opened By;75;String;0;\t"
        "PRODDESC=Product;100;String;1;13\t"
        "SDATE=Start Date;75;String;1;2\t"
        "SOPER=Started By;75;String;0;\t"
        "STATE=Who/What/When;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];1;7\t"
        "STATUS=Status;75;String;1;11\t"
        "SYSFLAG=Alert;40;sysalert[7];1;0\t"
        "USERFLAG=Flag;40;imageint[1,2,3,4,5,6,0];1;18"));
}

// LDATE and LOPER are captioned "Finished On" and "Finished By" here, but "Modified On" and
// "Modified By" in the current queue: the page shows finished rows only, and its date range also
// tests LDate. DAYS_OPEN has no entry because the history statement does not select it.
QString historyQueueDefaultLayout()
{
    // As the resource keeps it: one line, TAB between the layout lines.
    return tabbedLayoutToText(QStringLiteral(
        "CONADDR1=Address 1;75;String;0;\t"
        "CONADDR2=Address 2;75;String;0;\t"
        "BILLABLE=Billable;75;imagebool[-1,23];0;\t"
        "CATNAME=Category;100;String;1;12\t"
        "CONCITY=City;100;String;1;14\t"
        "CONCOM=Company;150;String;1;8\t"
        "CONNAME=Contact;150;String;1;9\t"
        "CONCOUNTRY=Country;75;String;0;\t"
        "CREATION_DATE=Created On;75;String;0;\t"
        "DEPTNAME=Department;75;String;0;\t"
        "DESCR=Description;175;String;1;10\t"
        "DDATE=Due Date;75;imagedate[20,21,22];0;\t"
        "CONEMAIL=E-mail;100;String;1;6\t"
        "CONFAX=Fax Number;75;String;0;\t"
        "USERFLAG=Flag;40;imageint[1,2,3,4,5,6,0];0\t"
        "INQNO=Inquiry #;60;String;1;1\t"
        "LINE=Line;75;String;0\t"
        "LDATE=Finished On;75;String;1;2\t"
        "LOPER=Finished By;75;String;1;3\t"
        "OPENID=Opened By;75;String;0;\t"
        "NOPER=Owner;60;String;1;5\t"
        "CONPHONE=Phone;80;String;1;4\t"
        "PRODDESC=Product;100;String;1;13\t"
        "SDATE=Start Date;75;String;1;7\t"
        "SOPER=Started By;75;String;0;\t"
        "CONSTATE=State;30;String;1;15\t"
        "STATUS=Status;75;String;1;11\t"
        "CONUSRFLD1=User 1;75;String;1;16\t"
        "CONUSRFLD2=User 2;75;String;1;17\t"
        "CONUSRFLD3=User 3;75;String;0;0\t"
        "CONUSRFLD4=User 4;75;String;0;0\t"
        "CONUSRFLD5=User 5;75;String;0;0\t"
        "CONUSRFLD6=User 6;75;String;0;0\t"
        "CONUSRFLD7=User 7;75;String;0;0\t"
        "CONZIP=Zipcode;75;String;0;"));
}

// These names belong to viewtasks, which the tasks statement reads with "select *", not to the
// inquiry joins. SOperId and NOperId are the fields the task filters compare, and CreatedDate and
// LastDate are the two dates tasksConditions() can range over. Entries differ in length: Complete
// stops after its type, while SYSFLAG has two more parts.
QString tasksQueueDefaultLayout()
{
    // As the resource keeps it: one line, TAB between the layout lines.
    return tabbedLayoutToText(QStringLiteral(
        "TASKS_ID=Task #;75;String;1\t"
        "SYSFLAG=Alert;40;sysalert[8];1;0\t"
        "Flag_Id=Flag;35;imageint0[0];1\t"
        "Complete=Complete;35;imagebool[-1,9]\t"
        "INQNO=Inquiry #;75;String;1\t"
        "CONCOM=Company;100;String;1\t"
        "Descript=Description;100;String;1\t"
        "SOperId=Created By;75;String;1\t"
        "CreatedDate=Created On;75;String;1\t"
        "NOperId=Assigned To;75;String;1\t"
        "LOperId=Last By;75;String;1\t"
        "LastDate=Last Date;75;String;1\t"
        "DueDate=Due Date;75;imagedate[10,11,12];1\t"
        "EscDesc=Priority;75;String;1\t"
        "Progress=Progress;75;String;1\t"
        "Status=Status;75;String;1\t"
        "Category=Category;75;String;1"));
}

} // namespace kv::queues
