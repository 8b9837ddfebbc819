// Boost.URL's compiled part, built into the devstack (the installed Boost ships no library
// for it).
#include <boost/url/src.hpp>
