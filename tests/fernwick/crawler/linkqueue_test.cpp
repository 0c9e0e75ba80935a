#include "fernwick/linkqueue.h"
#include "qtprinters.h"
#include "support/peakmemory.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList addresses(const LinkQueue& queue) {
    QStringList all;
    for (qsizetype i = 0; i < queue.Count(); ++i)
        all << queue.At(i).address + u'*' + QString::number(queue.At(i).depth);
    return all;
}

TEST(LinkQueue, KeepsTheOrderAndQueuesEachExactAddressOnce) {
    LinkQueue queue;
    queue.Reset(u"http://www.p.example/"_s);
    queue.Append(u"http://www.p.example/a"_s, 1);
    queue.Append(u"http://www.p.example/"_s, 1);  // the start page again
    queue.Append(u"http://www.p.example/A"_s, 1); // letter case makes another address
    queue.Append(u"http://www.p.example/a"_s, 2);
    queue.Append(u"http://www.p.example/b*c"_s, 2);
    EXPECT_EQ(addresses(queue),
              (QStringList{u"http://www.p.example/*0"_s, u"http://www.p.example/a*1"_s,
                           u"http://www.p.example/A*1"_s, u"http://www.p.example/b*c*2"_s}));
    EXPECT_TRUE(queue.Contains(u"http://www.p.example/b*c"_s));
    EXPECT_FALSE(queue.Contains(u"http://www.p.example/b"_s));

    queue.Reset(u"http://www.q.example/"_s);
    EXPECT_EQ(addresses(queue), QStringList{u"http://www.q.example/*0"_s});
    EXPECT_FALSE(queue.Contains(u"http://www.p.example/a"_s));
}

TEST(LinkQueue, StopsGrowingAtItsCapacityAndStillRefusesDuplicates) {
    LinkQueue queue;
    queue.Reset(u"http://www.p.example/"_s);
    for (int i = 1; i < 40000; ++i)
        queue.Append(u"http://www.p.example/%1"_s.arg(i), 1);
    ASSERT_EQ(queue.Count(), LinkQueue::Capacity);
    EXPECT_EQ(queue.At(LinkQueue::Capacity - 1).address,
              u"http://www.p.example/%1"_s.arg(LinkQueue::Capacity - 1));
    EXPECT_FALSE(queue.Contains(u"http://www.p.example/%1"_s.arg(LinkQueue::Capacity)));
}

// A crawl trap links pages with 8,000-character names: the queue stops at its byte
// bound long before its entry count, and a longer address is never queued.
TEST(LinkQueue, StopsGrowingAtItsByteBoundAndSkipsOverlongAddresses) {
    LinkQueue queue;
    queue.Reset(u"http://www.p.example/"_s);
    const QString tooLong = u"http://www.p.example/"_s + QString(LinkQueue::MaxAddressLength, u'x');
    queue.Append(tooLong, 1);
    EXPECT_FALSE(queue.Contains(tooLong));
    const QString name(8000, u'n');
    ResetPeakMemory();
    const qint64 before = PeakMemoryKiB();
    for (int i = 1; i < LinkQueue::Capacity; ++i)
        queue.Append(u"http://www.p.example/%1/"_s.arg(i) + name, 1);
    std::printf("peak memory growth of a crawl trap's queue: %lld KiB\n", PeakMemoryKiB() - before);
    EXPECT_LT(queue.Count(), 2000);
    EXPECT_GT(queue.Count(), 1);
    EXPECT_LE(queue.Bytes(), LinkQueue::MaxBytes);
    const QString next = u"http://www.p.example/%1/"_s.arg(queue.Count()) + name;
    EXPECT_FALSE(queue.Contains(next));
    queue.Append(u"http://www.p.example/short"_s, 1); // a small one still fits
    EXPECT_TRUE(queue.Contains(u"http://www.p.example/short"_s));
}

} // namespace
