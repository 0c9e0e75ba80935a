// The Open PageRank request a crawler sends for the results of a page, and how it reads
// the answer.
#include "fernwick/openpagerank.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(OpenPageRank, AsksForEachDomainOnceWithTheKeyInTheHeader) {
    const OpenPageRank service(u"  k3y "_s);
    const ServiceRequest request =
        service.Request({u"http://www.a.example/x?y=1"_s, u"HTTPS://WWW.A.EXAMPLE/other"_s,
                         u"www.b.example"_s, u"http://c.example:8080/"_s});
    EXPECT_EQ(request.address,
              u"https://openpagerank.com/api/v1.0/getPageRank?domains%5B%5D=www.a.example"
              u"&domains%5B%5D=www.b.example&domains%5B%5D=c.example"_s);
    EXPECT_EQ(request.headers, (RequestHeaders{{"API-OPR", "k3y"}}));
}

TEST(OpenPageRank, WithoutAKeyNothingIsAsked) {
    EXPECT_THROW(OpenPageRank(u" "_s).Request({u"http://www.a.example/"_s}), ServiceError);
}

struct AnswerCase {
    const char* name;
    const char* answer;
    QList<int> ranks;        // for a.example, www.b.example, c.example
    QString refusalContains; // empty when the answer gives ranks
};

class OpenPageRankAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(OpenPageRankAnswer, GivesEachAddressItsDomainsRankOrTheRefusal) {
    const AnswerCase& a = GetParam();
    const QStringList addresses{u"http://a.example/page"_s, u"http://www.b.example/"_s,
                                u"http://c.example/"_s};
    const OpenPageRank service(u"k"_s);
    if (a.refusalContains.isEmpty()) {
        EXPECT_EQ(service.ReadRanks(QString::fromUtf8(a.answer), addresses), a.ranks);
        return;
    }
    try {
        service.ReadRanks(QString::fromUtf8(a.answer), addresses);
        ADD_FAILURE() << "no refusal";
    } catch (const ServiceError& error) {
        EXPECT_TRUE(error.Text().contains(a.refusalContains)) << error.what();
    }
}

const AnswerCase kAnswers[] = {
    {"EveryDomain",
     R"({"status_code":200,"response":[
         {"status_code":200,"error":"","page_rank_integer":7,"page_rank_decimal":6.8,"rank":"5","domain":"a.example"},
         {"status_code":200,"error":"","page_rank_integer":3,"page_rank_decimal":3.1,"rank":"9","domain":"WWW.B.EXAMPLE"},
         {"status_code":200,"error":"","page_rank_integer":10,"page_rank_decimal":10,"rank":"1","domain":"c.example"}]})",
     {7, 3, 10},
     {}},
    {"OneDomainFailsInTheBatch",
     R"({"status_code":200,"response":[
         {"status_code":200,"error":"","page_rank_integer":7,"domain":"a.example"},
         {"status_code":404,"error":"Domain not found","page_rank_integer":9,"domain":"www.b.example"},
         {"status_code":200,"error":"","page_rank_integer":4,"domain":"c.example"}]})",
     {7, 0, 4},
     {}},
    {"MissingAndOutOfRange",
     R"({"status_code":200,"response":[
         {"status_code":200,"page_rank_integer":15,"domain":"a.example"},
         {"status_code":200,"page_rank_integer":-2,"domain":"c.example"}]})",
     {10, 0, 0},
     {}},
    {"KeyRefusedInTheBody",
     R"({"status_code":401,"error":"Invalid API key"})",
     {},
     u"refused the API key"_s},
    {"QuotaInTheBody", R"({"status_code":429,"error":"Quota exceeded"})", {}, u"quota"_s},
    {"NotJson", "<html>Bad gateway</html>", {}, u"without page ranks"_s},
};

INSTANTIATE_TEST_SUITE_P(Answers, OpenPageRankAnswer, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<AnswerCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(OpenPageRank, NamesARefusedKeyAndAnExhaustedQuotaByTheirStatus) {
    const OpenPageRank service(u"k"_s);
    EXPECT_TRUE(
        service.FailureText(u"openpagerank.com"_s, 401, {}).contains(u"refused the API key"));
    EXPECT_TRUE(service.FailureText(u"openpagerank.com"_s, 429, {}).contains(u"quota"));
    EXPECT_EQ(service.FailureText(u"openpagerank.com"_s, 500, {}),
              u"openpagerank.com: HTTP status 500"_s);
}

} // namespace
