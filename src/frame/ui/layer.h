#pragma once
// Every header of a window layer (frame/ui, frame/main, <feature>/ui) includes this first.
// Core and feature-logic code is compiled with VTL_LOGIC_LAYER: logic that reaches for a
// window header would tie the tray scheduler and the headless tests to the main window.
#ifdef VTL_LOGIC_LAYER
#error "core or feature-logic code includes a window-layer header; put the window code under a ui folder"
#endif
