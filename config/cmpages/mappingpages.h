#pragma once

// The contact field mapping pages: which field of the linked contact manager
// holds each contact fact the help desk reads and writes. Three pages in a
// row (general, additional, user-defined); the first two set the link's
// module group in memory, the third's Save writes it and the user field
// captions. Mappings come only from the link's own field list, through the
// field picker, or are cleared.

#include <settingspages/settingsform.h>

namespace kv::config {

struct FieldMapping {
    QString edit;    // the mapping edit ("edCompany")
    QString caption; // "Company Name:"
    QString key;     // "MAP_ConCompany"
};

class TCMMapPage : public SettingsFormPage {
    Q_OBJECT
public:
    TCMMapPage(const QString &className, QList<FieldMapping> mappings, const PageContext &context);
    const QList<FieldMapping> &mappings() const { return m_mappings; }
    // The link's module group.
    QString group() const { return m_group; }
    // The pick button of a mapping edit.
    static QString pickAction(const QString &edit) { return edit + QStringLiteral("Button"); }

protected:
    void loaded() override;
    void actionTriggered(const QString &name) override;
    // Sets the page's keys in memory.
    void storeMappings();

private:
    void pick(const QString &edit);
    QList<FieldMapping> m_mappings;
    QString m_group;
};

class TCMMapGeneralFields : public TCMMapPage {
    Q_OBJECT
public:
    explicit TCMMapGeneralFields(const PageContext &context);

protected:
    void applyRules() override;
    void store() override;
};

class TCMMapAdditionalFields : public TCMMapPage {
    Q_OBJECT
public:
    explicit TCMMapAdditionalFields(const PageContext &context);

protected:
    void loaded() override;
    void store() override;
};

class TCMMapUserFields : public TCMMapPage {
    Q_OBJECT
public:
    explicit TCMMapUserFields(const PageContext &context);
    static QString clearAction(int n) { return QStringLiteral("edUserDef%1AltBtn").arg(n); }

protected:
    void loaded() override;
    void actionTriggered(const QString &name) override;
    void store() override;
};

} // namespace kv::config
