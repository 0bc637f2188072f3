#pragma once

// A native listener of CircleUi page changes, told just before the script's page handler
// with the same page number (1..total). The carousel does not own it.
class CircleUiPageDelegate {
public:
    virtual ~CircleUiPageDelegate() = default;
    virtual void onPageChange(int page) = 0;
};
