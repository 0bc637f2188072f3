#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Selectors.h"

#include <functional>

namespace engine {

// Calls target->selector(node) once, with the node running the action. The selector's
// target is retained by the action.
class CallFuncN : public ActionInstant {
public:
    ~CallFuncN() override;

    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);
    static CallFuncN* create(std::function<void(Node*)> function);

protected:
    void execute() override;

private:
    Ref* m_selectorTarget = nullptr;
    SEL_CallFuncN m_selector = nullptr;
    std::function<void(Node*)> m_function;
};

} // namespace engine
