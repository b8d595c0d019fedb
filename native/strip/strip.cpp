// Strip geometry, drawing and controls.
