# Install rules and the Linux packages through CPack (to be written).
