function varargout = aChannelIn(model, varargin)
  varargout = record('aChannelIn', model, varargin, nargout);
end
