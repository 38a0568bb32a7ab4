#pragma once

// TTemplateDetails: a named set of rights given to many users at once. A
// template is a USERS row without a department. Saving writes the template
// and copies its rights into every attached (checked) user; unchecking a user
// detaches it and leaves it its rights as custom rights. The whole save is
// one transaction, so a failure leaves no template without its users.

#include "rightstree.h"

#include <config/core/wizard.h>

#include <QList>
#include <QString>

namespace kv::config {

class TTemplateDetails : public WizardPage {
    Q_OBJECT
public:
    struct AttachedUser {
        qint64 usersId = 0;
        QString text;
        bool checked = false;
    };

    explicit TTemplateDetails(const PageContext &context);

    bool hasNextPage() const override { return true; }
    void SetWizardManager(WizardManager &manager) override;
    void NextPageEvent() override;
    QString title() const override { return QStringLiteral("  User Template Details"); }

    qint64 templateId() const { return m_templateId; }
    QString name() const { return m_name; }
    void setName(const QString &text);
    const QList<AttachedUser> &users() const { return m_users; }
    void setAttached(int index, bool checked);
    RightsTree &rights() { return m_rights; }
    const RightsTree &rights() const { return m_rights; }
    void toggleRight(int node);

    bool save();

    static QString nameTaken()
    {
        return QStringLiteral("Unable to save template.  The template name must \r\nbe unique for each template and the template name\r\nyou specified is currently in use by another template.");
    }

private:
    qint64 m_templateId = -1;
    QString m_name;
    QList<AttachedUser> m_users;
    RightsTree m_rights;
};

} // namespace kv::config
