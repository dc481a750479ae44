#pragma once
// Stored form of operator passwords: an Argon2id text ("$argon2id$...").
// Values stored as typed by earlier data are still accepted once and are then
// rewritten in the stored form.

#include <QString>

class Dataset;

QString HashPassword(const QString& plain);
bool IsPasswordHash(const QString& stored);
// True when typed matches the stored value; *legacy tells that the stored
// value was a plain text and should be rewritten.
bool CheckPassword(const QString& typed, const QString& stored, bool* legacy = nullptr);

// Checks typed against the 密码 of the operator's row in passwords (the
// 密码管理 dataset), rewriting a legacy plain value after a match. False when
// there is no such row or the text does not match.
bool CheckOperatorPassword(Dataset& passwords, const QString& op, const QString& typed);
