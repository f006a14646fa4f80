#pragma once

// A page's script requests as the frame receives them, and results handed back to a page as the frame hands
// them: the recorder and the injector for the branches the test meter cannot produce.

#include "script/zr_scmd_base.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace gui_test {

// Every script a page asks for, kept as the frame copies it.
class PageRequests {
public:
    template <class TPage>
    explicit PageRequests(TPage* page)
    {
        QObject::connect(page, &TPage::has_script_request, &receiver,
                         [this](const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                                QVariant info) { requests.push_back({unit, *script, waiter, info}); });
    }

    struct S_Request {
        QString unit;
        Korvel::Elmeter::T_MeterScript script;
        QWidget* waiter;
        QVariant info;
    };
    std::vector<S_Request> requests;

    // The last request; fails the test when there is none.
    const S_Request& last() const
    {
        EXPECT_FALSE(requests.empty());
        static const S_Request none{};
        return requests.empty() ? none : requests.back();
    }

private:
    QObject receiver;
};

// The recorded request's script, finished as the engine would finish it and changed by set (a command's
// values, results or the script's error), handed to the page with the request's waiter and record.
template <class TPage>
void inject_result(TPage* page, const PageRequests::S_Request& request,
                   const std::function<void(Korvel::Elmeter::T_MeterScript&)>& set = {})
{
    Korvel::Elmeter::T_MeterScript result = request.script;
    result.Result = true;
    result.ResultSummary = Korvel::Elmeter::C_ResSum_CompleteSuccess;
    if (set)
        set(result);
    page->script_has_result(request.unit, result, request.waiter, request.info);
}

} // namespace gui_test
