// GuestJoinWindowSeam: the guest-join window (the controller of
// windowCenter::Window::anonymousJoinWindow) as the web-link handling calls it: the link's query
// ("confid", "password", "port", "protocol", "server", ...) as text keys and values, from which
// the window fills its form. Callers bring its window forward themselves. The guest-join window
// implements it; callers find it with seam::controller. Main thread only.
#pragma once

#include <map>
#include <string>

class GuestJoinWindowSeam {
public:
    static constexpr const char* kSeamName = "guest-join window";
    virtual ~GuestJoinWindowSeam() = default;

    virtual void setInfo(const std::map<std::string, std::string>& query) = 0;
};
