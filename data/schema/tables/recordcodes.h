#pragma once

// Fixed codes stored in single columns: known-issue kinds, inquiry states,
// timeline events, intake answer kinds.

#include <QString>

namespace kv::tables {

// BUGS.ISSUETYPE: its name, empty for values outside 0 to 4.
QString issueTypeName(int issueType);

// INQUIRY.STATE letters.
namespace inquiry_state {
inline constexpr char New = 'N';
inline constexpr char Open = 'P';
inline constexpr char Reopened = 'R';
inline constexpr char FinishedWhileNew = 'X'; // becomes F when saved
inline constexpr char Finished = 'F';
inline constexpr char Scheduled = 'S';        // call-back at WHENSCHED
inline constexpr char Waiting = 'W';          // until WHENSCHED
inline constexpr char WaitingToo = 'V';       // read like W
} // namespace inquiry_state

// TIMELOG.LOGTYPE of the timeline events and their LOGACTION texts ("%s"
// takes the name).
enum class TimelineEvent : int { Reopened = 1, Priority = 2, Finished = 3, Referred = 4, Escalated = 5, Taken = 6 };
QString timelineEventText(TimelineEvent event);

// INTAKEQUESTIONS.ANSWERTYPE.
enum class AnswerType : int { Text = 0, CheckBox = 1, DropDown = 2, TextArea = 3 };

// Reports.REPORTTYPE of a report of a single inquiry.
inline constexpr const char *kSingleInquiryReportType = "I";

} // namespace kv::tables
