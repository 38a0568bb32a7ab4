#pragma once

// The conformance kit: what every link module must do for the programs that
// call it. A module's tests describe one subject (how to make a fresh link
// object and what its contact manager holds) and instantiate the suite:
//
//   INSTANTIATE_TEST_SUITE_P(MyLink, LinkConformance,
//                            ::testing::Values(kvtest::SubjectParam{"MyLink", makeMySubject}),
//                            kvtest::SubjectParamName());

#include <contract/linkinterfaces.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>

namespace kvtest {

struct ConformanceSubject {
    virtual ~ConformanceSubject() = default;
    // A new, unconfigured link object.
    virtual kv::cmlinks::LinkRef create() = 0;

    QString configuration;      // a configuration text the link accepts
    QString user;               // a login the link accepts
    QString password;
    QString wrongPassword;      // a password it refuses; empty when the link refuses none
    QString knownContactId;     // a contact that exists
    QString missingContactId;   // an id no contact has
    QString knownField;         // a field id of the field list ...
    QString knownValue;         // ... and its value for the known contact
    QString writableField;      // a field the link writes
    QString writeValue;
    int searchField = 0;        // searchable field index on which ...
    QString searchText;         // ... "Contains" this text finds the known contact
    QString knownEmail;         // SearchEmailAddress finds the known contact by this
};

struct SubjectParam {
    std::string name;
    // nullptr: the subject cannot run here (for example no PostgreSQL server).
    std::function<std::unique_ptr<ConformanceSubject>()> make;
};

inline void PrintTo(const SubjectParam &param, std::ostream *os) { *os << param.name; }

struct SubjectParamName {
    std::string operator()(const ::testing::TestParamInfo<SubjectParam> &info) const { return info.param.name; }
};

class LinkConformance : public ::testing::TestWithParam<SubjectParam> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Configures and logs in; fails the test when the link refuses.
    void configureAndLogin();

    std::unique_ptr<ConformanceSubject> subject;
    kv::cmlinks::LinkRef link;
    kv::cmlinks::IOrvContactManager *cm = nullptr;
};

} // namespace kvtest
