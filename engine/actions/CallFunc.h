#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Selectors.h"

#include <functional>

namespace engine {

// Calls target->selector() once. The target is retained by the action.
class CallFunc : public ActionInstant {
public:
    ~CallFunc() override;

    static CallFunc* create(Ref* target, SEL_CallFunc selector);
    static CallFunc* create(std::function<void()> function);

protected:
    void execute() override;

private:
    Ref* m_selectorTarget = nullptr;
    SEL_CallFunc m_selector = nullptr;
    std::function<void()> m_function;
};

} // namespace engine
