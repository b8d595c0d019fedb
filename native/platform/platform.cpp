// Platform interfaces for system services; the realisations for this machine live in x11/.
