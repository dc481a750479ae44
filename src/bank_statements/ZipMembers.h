#pragma once
// The members of a ZIP archive held in memory (an XLSX workbook is one):
// stored or deflated members, read whole and checked against their CRC.
// Archives spanning disks and ZIP64 archives are not read: a bank's
// statement is far smaller than either needs.

#include <QByteArray>
#include <QHash>
#include <QString>

class ZipMembers {
public:
    // False when the bytes are no ZIP archive this can read.
    bool open(const QByteArray& archive);
    // The member of that name (letter case not counted). One larger than
    // `largest` bytes unpacked, or packed far tighter than any real file
    // (a "zip bomb"), is not unpacked: TooLarge.
    enum class Result { Read, Missing, Damaged, TooLarge };
    Result read(const QString& name, QByteArray* bytes, qint64 largest = kLargestMember) const;

    static constexpr qint64 kLargestMember = 64LL * 1024 * 1024;
    // Unpacked bytes per packed byte, past the first megabyte. Spreadsheet
    // XML packs to a tenth or so; ten times tighter than that is no sheet.
    static constexpr qint64 kMostInflateRatio = 200;

private:
    struct Member {
        quint16 method = 0;
        quint32 crc = 0;
        quint32 packedSize = 0;
        quint32 size = 0;
        quint32 localHeader = 0;
    };
    QByteArray m_archive;
    QHash<QString, Member> m_members;  // by lower-case name
};
