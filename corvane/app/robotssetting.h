#pragma once

// Whether the pages of other people's sites are read as their robots.txt asks: the
// "RespectRobotsTxt" key of the settings file as it is now, "True" or "False", on when
// absent or unreadable.
bool RespectRobotsTxt();
