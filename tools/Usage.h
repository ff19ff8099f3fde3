#pragma once

// The few lines printed after a usage error.
const char *ShortUsage();

// --help: every flag with an example.
const char *HelpText();
