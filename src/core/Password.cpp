#include "core/Password.h"

#include "core/Announcements.h"

#include "core/DataModule.h"
#include "platform/Dataset.h"

#include <sodium.h>
#include <stdexcept>

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("密码功能不能启动，不能检查或保存密码。");
}
}  // namespace

QString HashPassword(const QString& plain)
{
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("内存不足，不能保存密码。");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool CheckPassword(const QString& typed, const QString& stored, bool* legacy)
{
    if (legacy)
        *legacy = false;
    if (IsPasswordHash(stored)) {
        ensureSodium();
        const QByteArray hash = stored.toLatin1();
        const QByteArray bytes = typed.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), bytes.size()) == 0;
    }
    if (typed != stored)
        return false;
    if (legacy)
        *legacy = true;
    return true;
}

bool CheckOperatorPassword(Dataset& passwords, const QString& op, const QString& typed)
{
    if (!passwords.locate({QStringLiteral("操作员")}, {op}))
        return false;
    bool legacy = false;
    if (!CheckPassword(typed, passwords.value(QStringLiteral("密码")).toString(), &legacy))
        return false;
    // A book that is only viewed keeps the old form until it can be written.
    if (legacy && !(DataModule1 && DataModule1->ReadOnly)) {
        BooksWrite write({{QStringLiteral("密码管理")}, QString(), {}, {}, {passwords.bookmark().rowid}});
        passwords.edit();
        passwords.setValue(QStringLiteral("密码"), HashPassword(typed));
        passwords.post();
        write.commit();
    }
    return true;
}
