// The icon directory reader and the little-endian fields under it, on buffers that end early.

#include "imaging/ico_directory.h"
#include "imaging/le_bytes.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A directory of `declared` entries of which the first `written` are present; entry i has
// width i + 1, planes/hot spot x 10 + i, bit count/hot spot y 20 + i, size 1000 + i and offset
// 2000 + i.
Bytes Directory(std::uint16_t type, std::uint16_t declared, int written) {
    // The buffer is sized to end right after entry `written`, so there are no spare bytes. The
    // header type goes at offset 2 and the count at offset 4, while offset 0 stays zero.
    Bytes data(imaging::IcoEntryOffset(written));
    imaging::PutLe16(data, 2, type);
    imaging::PutLe16(data, 4, declared);
    for (int i = 0; i < written; ++i) {
        // Entry i is filled field by field: the width byte at +0, two 16-bit fields at +4 and +6,
        // then the byte size at +8 and the offset at +12.
        const std::size_t at = imaging::IcoEntryOffset(i);
        data[at] = std::uint8_t(i + 1);
        imaging::PutLe16(data, at + 4, std::uint16_t(10 + i));
        imaging::PutLe16(data, at + 6, std::uint16_t(20 + i));
        imaging::PutLe32(data, at + 8, std::uint32_t(1000 + i));
        imaging::PutLe32(data, at + 12, std::uint32_t(2000 + i));
    }
    return data;
}

}  // namespace

class TestIcoDirectory : public QObject {
    Q_OBJECT
private slots:
    void readsEntriesHeldWhole_data() {
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("cut");  // bytes removed from the end of the buffer
        QTest::addColumn<int>("entries");
        // The expected entry count is the smaller of the declared count and the number of entries
        // held whole. Cutting one byte loses the last entry entirely, never just part of it.
        QTest::newRow("all present") << 3 << 3 << 0 << 3;
        QTest::newRow("last entry cut short") << 3 << 3 << 1 << 2;
        QTest::newRow("more declared than written") << 5 << 2 << 0 << 2;
        QTest::newRow("fewer declared than written") << 1 << 3 << 0 << 1;
        QTest::newRow("none declared") << 0 << 2 << 0 << 0;
    }
    void readsEntriesHeldWhole() {
        QFETCH(int, declared);
        QFETCH(int, written);
        QFETCH(int, cut);
        QFETCH(int, entries);
        Bytes data = Directory(imaging::kIcoTypeIcon, std::uint16_t(declared), written);
        data.resize(data.size() - cut);
        const imaging::IcoDirectory directory = imaging::ReadIcoDirectory(data);
        // The header still reads even when no entries are taken from the buffer, or when the count
        // is zero.
        QVERIFY(directory.headerRead);
        QCOMPARE(directory.type, imaging::kIcoTypeIcon);
        QCOMPARE(int(directory.declaredCount), declared);
        QCOMPARE(int(directory.entries.size()), entries);
        for (int i = 0; i < entries; ++i) {
            const imaging::IcoEntry& e = directory.entries[i];
            QCOMPARE(int(e.width), i + 1);
            QCOMPARE(int(e.planesOrHotSpotX), 10 + i);
            QCOMPARE(int(e.bitCountOrHotSpotY), 20 + i);
            QCOMPARE(e.bytes, std::uint32_t(1000 + i));
            QCOMPARE(e.offset, std::uint32_t(2000 + i));
        }
    }

    void shortHeaderReadsNothing() {
        // These five bytes stop before the end of the count field at offset 4, so the header is
        // not read and no entries are returned.
        const Bytes data = {0, 0, 2, 0, 1};
        const imaging::IcoDirectory directory = imaging::ReadIcoDirectory(data);
        QVERIFY(!directory.headerRead);
        QVERIFY(directory.entries.empty());
    }

    void fieldsPastTheEndReadAsZero() {
        const Bytes data = {0x34, 0x12, 0x78, 0x56};
        // The bytes 34 12 78 56 are read low byte first, giving 0x1234 and 0x56781234.
        QCOMPARE(imaging::Le16(data, 0), std::uint16_t(0x1234));
        QCOMPARE(imaging::Le32(data, 0), std::uint32_t(0x56781234));
        // A field that runs even one byte past the end reads as 0, not as a partial value. Le16 at
        // 3 would need byte 4, and Le32 at 1 would need bytes 1 to 4.
        QCOMPARE(imaging::Le16(data, 3), std::uint16_t(0));
        QCOMPARE(imaging::Le32(data, 1), std::uint32_t(0));
        // An offset near the top of size_t, where offset plus width wraps round, also reads as 0.
        QCOMPARE(imaging::Le32(data, std::size_t(-2)), std::uint32_t(0));
        Bytes written = data;
        // Writes that would run past the end, including one at offset size_t(-1), change nothing
        // at all. The buffer stays byte for byte as it was.
        imaging::PutLe32(written, 1, 0xffffffffu);
        imaging::PutLe16(written, std::size_t(-1), 0xffff);
        QVERIFY(written == data);
    }
};

// No application object is needed, because only plain byte buffers are used.
QTEST_APPLESS_MAIN(TestIcoDirectory)
#include "test_ico_directory.moc"
