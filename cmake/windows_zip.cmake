# Install rules and the Windows program's ZIP through CPack (to be written).
