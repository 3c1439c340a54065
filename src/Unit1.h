#pragma once
// The main form arrives with the window layer.
