#pragma once
// The pager loop: after the map is loaded and the model row chosen, serve one pager
// after another until the technician leaves.
namespace korv {

struct Session;

// Opens the link on the chosen port with the map's line settings. When the port
// cannot be used, tells the technician and ends the program through the orderly exit.
void OpenPagerLink(Session& session);

// One pass per pager: connect, check the password and part verdicts, run the main
// screen. Returns only through the orderly exit (its value is the exit status).
int RunPagerLoop(Session& session);

}  // namespace korv
