#include "fernwick/linkqueue.h"
#include "qtprinters.h"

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

} // namespace
