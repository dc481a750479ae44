#include "ZipMembers.h"

#include <zlib.h>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;

quint16 u16(const QByteArray& b, qint64 at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 u32(const QByteArray& b, qint64 at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

}  // namespace

bool ZipMembers::open(const QByteArray& archive)
{
    m_archive = archive;
    m_members.clear();
    const qint64 size = archive.size();
    // The end record stands last, after a comment of at most 65,535 bytes.
    qint64 end = -1;
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at)
        if (u32(archive, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    if (end < 0 || u16(archive, end + 4) != 0 || u16(archive, end + 6) != 0)
        return false;
    const quint16 entries = u16(archive, end + 10);
    const qint64 directorySize = u32(archive, end + 12);
    qint64 at = u32(archive, end + 16);
    if (at + directorySize > end)
        return false;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > end || u32(archive, at) != kDirectoryEntry)
            return false;
        Member m;
        m.method = u16(archive, at + 10);
        m.crc = u32(archive, at + 16);
        m.packedSize = u32(archive, at + 20);
        m.size = u32(archive, at + 24);
        const quint16 nameLength = u16(archive, at + 28);
        const qint64 next = at + 46 + nameLength + u16(archive, at + 30) + u16(archive, at + 32);
        m.localHeader = u32(archive, at + 42);
        if (next > end || m.packedSize == 0xFFFFFFFF || m.size == 0xFFFFFFFF || m.localHeader == 0xFFFFFFFF)
            return false;
        const QString name = QString::fromUtf8(archive.constData() + at + 46, nameLength);
        m_members.insert(name.toLower(), m);
        at = next;
    }
    return true;
}

ZipMembers::Result ZipMembers::read(const QString& name, QByteArray* bytes, qint64 largest) const
{
    const auto it = m_members.constFind(name.toLower());
    if (it == m_members.constEnd())
        return Result::Missing;
    const Member& m = *it;
    const qint64 local = m.localHeader;
    if (local + 30 > m_archive.size() || u32(m_archive, local) != kLocalHeader)
        return Result::Damaged;
    // The unpacked size is the directory's word; unpacking stops there, so
    // that a member claiming little and holding much is damaged, not large.
    if (qint64(m.size) > largest || qint64(m.size) > 1024 * 1024 + kMostInflateRatio * qint64(m.packedSize))
        return Result::TooLarge;
    const qint64 data = local + 30 + u16(m_archive, local + 26) + u16(m_archive, local + 28);
    if (data + qint64(m.packedSize) > m_archive.size())
        return Result::Damaged;
    const auto* packed = reinterpret_cast<const Bytef*>(m_archive.constData() + data);
    QByteArray out;
    if (m.method == 0) {
        if (m.packedSize != m.size)
            return Result::Damaged;
        out = QByteArray(reinterpret_cast<const char*>(packed), m.size);
    } else if (m.method == 8 && m.size == 0) {
        // nothing to unpack
    } else if (m.method == 8) {
        out.resize(m.size);
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)  // raw deflate, as ZIP stores it
            return Result::Damaged;
        z.next_in = const_cast<Bytef*>(packed);
        z.avail_in = m.packedSize;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = m.size;
        const int result = inflate(&z, Z_FINISH);
        const bool whole = result == Z_STREAM_END && z.total_out == m.size;
        inflateEnd(&z);
        if (!whole)
            return Result::Damaged;
    } else {
        return Result::Damaged;
    }
    if (crc32(0L, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != m.crc)
        return Result::Damaged;
    *bytes = std::move(out);
    return Result::Read;
}
